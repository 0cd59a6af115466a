#pragma once

#include "data/info/plan_info.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <functional>

// One day card of the plan list: the day's entries as the plan holder keeps them (shared, not
// copied), whether it lies before today, and which of its recipes were deleted. Its texts and
// the entries a card draws are made when a view asks for them: a plan of two years has
// hundreds of days, and a screen shows five.
struct PlanDayRow {
  qint64 day = 0;
  // The "today" the caption is written against ("今天", "明天").
  qint64 todayKey = 0;
  bool history = false;
  // False for a day holding only empty heads or empty notes: the card draws nothing.
  bool drawn = false;
  QList<PlanInfo> list;
  // By recipe entry in the day's order, meal time after meal time; empty when none is gone.
  QList<bool> gone;

  [[nodiscard]] QString caption() const;
  [[nodiscard]] QString weekday() const;
  // {kind: "head", mealTimeName, recipes: [{uid, name, recipeId, selected, gone}]} or
  // {kind: "note", uid, note, images, selected}.
  [[nodiscard]] QVariantList entries() const;
  // Whether the two draw the same card: what the card shows of each entry, compared in place
  // (no texts or maps made).
  [[nodiscard]] bool drawsSame(const PlanDayRow& other) const;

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
