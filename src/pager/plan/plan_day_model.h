#pragma once

#include "data/info/plan_info.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <functional>

// One day card of the plan list: its caption, whether it lies before today, and the entries
// it draws (meal times with recipes, notes with text or pictures).
struct PlanDayRow {
  qint64 day = 0;
  QString caption;
  QString weekday;
  bool history = false;
  // False for a day holding only empty heads or empty notes: the card draws nothing.
  bool drawn = false;
  // {kind: "head", mealTimeName, recipes: [{uid, name, recipeId, selected, gone}]} or
  // {kind: "note", uid, note, images, selected}.
  QVariantList entries;

  // isGone tells a recipe deleted since it was planned (none: no recipe is).
  static PlanDayRow of(const QList<PlanInfo>& day, qint64 todayKey,
                       const std::function<bool(const std::optional<QString>&)>& isGone = {});
};

// The plan list's day cards.
class PlanDayModel : public ValueListModel<PlanDayRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a PlanPageLogic makes its model")
public:
  explicit PlanDayModel(QObject* parent = nullptr);
};
