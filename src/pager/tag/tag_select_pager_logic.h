#pragma once

#include "controller/recipe_controller.h"
#include "controller/tag_controller.h"
#include "view/widget/tag/tag_groups_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>

// The tag picker's state while its sheet is open: the chosen tags (each uid once, in tree
// order), the tree drawn with them, and what closing writes. In the recipe form the recipe's
// tags follow every change and the links are written 300 ms after the sheet closes; in the
// home form one tap chooses the tag for the home list and closes the sheet.
class TagSelectPagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by TagSelectPop")
  Q_PROPERTY(int selectType READ selectType CONSTANT)
  Q_PROPERTY(int loadState READ loadState NOTIFY loadStateChanged)
  Q_PROPERTY(bool treeEmpty READ treeEmpty NOTIFY treeChanged)
  Q_PROPERTY(QString recipeName READ recipeName CONSTANT)
  // The chosen tags as {uid, name}, in tree order.
  Q_PROPERTY(QVariantList selection READ selectionRows NOTIFY selectionChanged)
  Q_PROPERTY(TagGroupsModel* tree READ tree CONSTANT)
  Q_PROPERTY(TagController* tags READ tags CONSTANT)
public:
  // The two uses of the picker; the values of TagSelectType.
  enum SelectType { Recipe = 0, HomeRecipeList = 1 };
  Q_ENUM(SelectType)

  // What closing changes: the links to drop and to make. Unchanged: same uids, any order.
  struct LinkDiff {
    QList<TagInfo> removed;
    QList<TagInfo> added;
    [[nodiscard]] bool unchanged() const { return removed.isEmpty() && added.isEmpty(); }
  };
  static LinkDiff closeDiff(const QList<TagInfo>& initial, const QList<TagInfo>& selection);

  // `recipe`: the row whose tags are edited (recipe form only); it is shared, so the caller
  // finds the final choice in it.
  TagSelectPagerLogic(TagController& tags, RecipeController* recipes, SelectType type, QList<TagInfo> initial,
                      ShowRecipeRow recipe, QObject* parent = nullptr);

  [[nodiscard]] int selectType() const { return m_type; }
  [[nodiscard]] int loadState() const;
  [[nodiscard]] bool treeEmpty() const;
  [[nodiscard]] QString recipeName() const;
  [[nodiscard]] QVariantList selectionRows() const;
  [[nodiscard]] const QList<TagInfo>& selection() const { return m_selection; }
  [[nodiscard]] TagGroupsModel* tree() { return &m_tree; }
  [[nodiscard]] TagController* tags() const { return m_tags; }

  [[nodiscard]] Q_INVOKABLE bool onTagSelect(const QString& uid) const;
  // A tap on a tag of the tree: chosen or unchosen; in the home form it is shown there and the
  // sheet closes.
  Q_INVOKABLE void onTagClick(const QString& uid);
  // A header chip tapped, or the tag deleted meanwhile.
  Q_INVOKABLE void removeSelectTag(const QString& uid);
  // A tag stored meanwhile: the chosen copy takes its values.
  void updateSelectTag(const TagInfo& tag);
  // The sheet has closed: in the recipe form the recipe takes the choice at once and the links
  // are written 300 ms later, on an object that outlives the sheet (the tag holder).
  void onClose();

Q_SIGNALS:
  void loadStateChanged();
  void treeChanged();
  void selectionChanged();
  // The home form's choice; the sheet closes after it.
  void homeTagChosen(const QString& uid);
  void closeRequested();

private:
  void sortSelection();
  void selectionEdited();
  void rebuildTree();

  QPointer<TagController> m_tags;
  QPointer<RecipeController> m_recipes;
  SelectType m_type;
  QList<TagInfo> m_initial;
  QList<TagInfo> m_selection;
  ShowRecipeRow m_recipe;
  TagGroupsModel m_tree;
  bool m_closed = false;
};
