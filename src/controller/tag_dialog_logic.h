#pragma once

#include "controller/tag_controller.h"
#include "data/settings/settings_enums.h"

#include <QObject>

class RecipeController;

// What the tag dialogs, the tag menu and the recommended sets decide; the UI kit shows the
// sheets and dialogs and calls these with what the user typed or picked. A returned message
// keeps the dialog open and is shown in it; an empty one accepts.
class TagDialogLogic : public QObject {
  Q_OBJECT
public:
  static constexpr qsizetype kMaxNameLength = 50;

  // One top tag of a recommended set with its children.
  struct RecommendedTag {
    QString name;
    QStringList children;
  };

  TagDialogLogic(TagController& tags, RecipeController& recipes, QObject* parent = nullptr);

  // The title of the name dialog for a new tag.
  [[nodiscard]] static QString addDialogTitle(AddTagType kind, const QString& parentName);
  // The check of the new-tag dialog (the kit itself refuses an empty text).
  [[nodiscard]] Q_INVOKABLE QString checkAddTagName(const QString& text) const;
  // Adds the tag the dialog accepted: a top tag, or a child of parentId.
  TagInfo addTagFromDialog(AddTagType kind, const QString& text, const QString& parentId = {});
  [[nodiscard]] Q_INVOKABLE QString checkRenameTagName(const QString& text) const;
  // Renames the held tag of that uid and stores it; gives the success text for the snack bar.
  QString renameTag(const QString& tagUid, const QString& text);
  // The long-press menu items of a tag, in order.
  [[nodiscard]] static QStringList tagMenuItems(const TagInfo& tag);
  // After the tag sort page closed: the recipe holder follows the new order.
  void afterTagSort();
  // The confirmed delete: the tag, then each child, then the untagged list.
  void deleteTagWithChildren(const TagInfo& tag);
  [[nodiscard]] static QList<RecommendedTag> recommendedSet(LanguageType language);
  void addRecommendedSet(LanguageType language);

private:
  TagController& m_tags;
  RecipeController& m_recipes;
};
