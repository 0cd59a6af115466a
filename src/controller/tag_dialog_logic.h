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

  // The same for the tag screens, by uid ("" or a gone tag does nothing).
  [[nodiscard]] Q_INVOKABLE QStringList tagMenuItemsOf(const QString& uid) const;
  [[nodiscard]] Q_INVOKABLE QString tagNameOf(const QString& uid) const;
  // kind: 0 a top tag, 1 a child of parentId.
  [[nodiscard]] Q_INVOKABLE QString addTagTitle(int kind, const QString& parentName) const;
  Q_INVOKABLE void addTagNamed(int kind, const QString& text, const QString& parentId = {});
  Q_INVOKABLE QString renameTagNamed(const QString& tagUid, const QString& text) { return renameTag(tagUid, text); }
  Q_INVOKABLE void deleteTagOf(const QString& uid);
  // The recommended set of the app's language.
  Q_INVOKABLE void addRecommendedForAppLanguage();
  // The top tags as {uid, name}, for the parent choice.
  [[nodiscard]] Q_INVOKABLE QVariantList topTags() const;
  Q_INVOKABLE void afterTagSortDone() { afterTagSort(); }

private:
  TagController& m_tags;
  RecipeController& m_recipes;
};
