#pragma once

#include "controller/recipe_controller.h"

#include <QQuickItem>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// What a recipe row of a list shows, held in C++ (RecipeItem is built on it). A list hands
// its rows the holder's own row (holderRow) as it is: a row map became a script object with
// script strings at every hand-over of a delegate, and the script heap collected them in the
// middle of a scroll. Rows outside the home lists still give a map (info).
class RecipeRowBase : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The holder's row (a ShowRecipeRow); anything else: no recipe.
  Q_PROPERTY(QVariant holderRow READ holderRow WRITE setHolderRow NOTIFY rowChanged)
  // The row as a map (recipeId, recipeNameShow, coverUri, isStarred, todoTime, lastCheckTime,
  // tagNames); a map given here replaces a holderRow, anything else shows no recipe.
  Q_PROPERTY(QVariant info READ info WRITE setInfo NOTIFY rowChanged)
  Q_PROPERTY(QString recipeId READ recipeId NOTIFY rowChanged)
  Q_PROPERTY(QString nameShow READ nameShow NOTIFY rowChanged)
  Q_PROPERTY(QString coverUri READ coverUri NOTIFY rowChanged)
  Q_PROPERTY(bool starred READ starred NOTIFY rowChanged)
  Q_PROPERTY(QStringList tagNames READ tagNames NOTIFY rowChanged)
  // The tag names as the line under a row shows them (RecipeGridTagBottom).
  Q_PROPERTY(QString tagBottomText READ tagBottomText NOTIFY rowChanged)
public:
  explicit RecipeRowBase(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

  [[nodiscard]] QVariant holderRow() const;
  void setHolderRow(const QVariant& row);
  [[nodiscard]] QVariant info() const;
  void setInfo(const QVariant& info);

  [[nodiscard]] QString recipeId() const { return m_id; }
  [[nodiscard]] QString nameShow() const { return m_nameShow; }
  [[nodiscard]] QString coverUri() const { return m_cover; }
  [[nodiscard]] bool starred() const { return m_starred; }
  [[nodiscard]] QStringList tagNames() const { return m_tagNames; }
  [[nodiscard]] QString tagBottomText() const;
  // The time line of a time layout (RecipeRows.ShowType) for this row.
  Q_INVOKABLE QString timeLine(int showType) const;

Q_SIGNALS:
  void rowChanged();

private:
  void take(QString id, QString nameShow, QString cover, bool starred, std::optional<qint64> todoMs,
            qint64 lastCheckMs, QStringList tagNames);

  ShowRecipeRow m_row;
  QVariantMap m_map;
  QString m_id;
  QString m_nameShow;
  QString m_cover;
  bool m_starred = false;
  std::optional<qint64> m_todoMs;
  qint64 m_lastCheckMs = 0;
  QStringList m_tagNames;
};
