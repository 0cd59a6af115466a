#pragma once

#include "controller/plan_controller.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>

// One day's plan reordered by dragging: the day's top-level entries on the left, the chosen
// meal time's recipes on the right. Every drop gets an exact decimal order key between its
// new neighbours and is stored at once through the plan holder.
class PlanSortLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(qint64 day READ day WRITE setDay NOTIFY inputsChanged)
  // The meal time to choose first; empty: the day's first entry.
  Q_PROPERTY(QString mealTimeName READ initialMealTime WRITE setInitialMealTime NOTIFY inputsChanged)
  // Rows for the two-column list: left {title, highlighted}, right {title}.
  Q_PROPERTY(QVariantList leftRows READ leftRows NOTIFY rowsChanged)
  Q_PROPERTY(QVariantList rightRows READ rightRows NOTIFY rowsChanged)
  Q_PROPERTY(QString rightHeader READ rightHeader NOTIFY rowsChanged)
public:
  explicit PlanSortLogic(QObject* parent = nullptr);

  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] qint64 day() const { return m_day; }
  void setDay(qint64 day);
  [[nodiscard]] QString initialMealTime() const { return m_initialMealTime; }
  void setInitialMealTime(const QString& name);

  [[nodiscard]] QVariantList leftRows() const { return m_leftRows; }
  [[nodiscard]] QVariantList rightRows() const { return m_rightRows; }
  [[nodiscard]] QString rightHeader() const { return m_selectedName.value_or(QString()); }

  // A tap on a left row: its recipes go to the right.
  Q_INVOKABLE void selectHead(int index);
  // Drops within the left or the right column.
  Q_INVOKABLE void moveHead(int from, int to);
  Q_INVOKABLE void moveRecipe(int from, int to);

Q_SIGNALS:
  void inputsChanged();
  void rowsChanged();

private:
  void setUp();
  void rebuild();
  QList<PlanInfo>* dayList();
  QList<PlanInfo>* selectedRecipes();
  // Takes the entry out at `from`, renumbers and stores the rest when their keys are too
  // close, gives it the key between its new neighbours, puts it back at `to` and stores it.
  void moveWithin(QList<PlanInfo>& list, int from, int to);

  QPointer<PlanController> m_plans;
  qint64 m_day = 0;
  QString m_initialMealTime;
  bool m_setUp = false;
  std::optional<QString> m_selectedName;
  // The head whose recipes the right column shows, by uid so it survives reloads.
  QString m_selectedUid;
  QVariantList m_leftRows;
  QVariantList m_rightRows;
};
