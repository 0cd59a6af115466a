#pragma once

#include "data/info/plan_info.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

// One entry a day card draws: a meal time holding recipes, or a note with text or pictures.
struct PlanCardEntry {
  const PlanInfo* info = nullptr;
  // Its first recipe's place among the day's recipe entries (as `PlanDayRow::gone` counts).
  qsizetype firstRecipe = 0;
};

// Which recipes of each day of one build were deleted since they were planned, worked out
// for a day when a card first asks: telling them apart for every day of a long plan at each
// build cost more than the rest of the logic's rows.
struct PlanGoneMarks {
  std::function<bool(const std::optional<QString>&)> isGone;
  // By the row's place in its build; nullopt until asked.
  std::vector<std::optional<QList<bool>>> byDay;
};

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
  // Shared by the rows of one build and their copies, so a mark worked out for a card is known
  // to the model's row when the next build is compared with it.
  std::shared_ptr<PlanGoneMarks> marks;
  qsizetype slot = 0;

  // By recipe entry in the day's order, meal time after meal time; empty when none is gone.
  [[nodiscard]] const QList<bool>& gone() const;
  // Whether the marks were asked for (a card showed them).
  [[nodiscard]] bool goneKnown() const { return !marks || marks->byDay.at(slot).has_value(); }

  [[nodiscard]] QString caption() const;
  [[nodiscard]] QString weekday() const;
  // {kind: "head", mealTimeName, recipes: [{uid, name, recipeId, selected, gone}]} or
  // {kind: "note", uid, note, images, selected}.
  [[nodiscard]] QVariantList entries() const;
  // The entries the card draws, in order, read in place (no maps made): a card handed to
  // another day takes them as they are.
  [[nodiscard]] std::vector<PlanCardEntry> drawnEntries() const;
  [[nodiscard]] int entryCount() const;
  // Whether the day's recipe entry at `at` (meal time after meal time) was deleted since.
  [[nodiscard]] bool goneAt(qsizetype at) const {
    const QList<bool>& g = gone();
    return at < g.size() && g.at(at);
  }
  // Whether the two draw the same card: what the card shows of each entry, compared in place
  // (no texts or maps made).
  [[nodiscard]] bool drawsSame(const PlanDayRow& other) const;

  // isGone tells a recipe deleted since it was planned (none: no recipe is); it is asked when
  // the marks are first read.
  static PlanDayRow of(const QList<PlanInfo>& day, qint64 todayKey,
                       const std::function<bool(const std::optional<QString>&)>& isGone = {});
  static QList<PlanDayRow> ofDays(const QList<QList<PlanInfo>>& days, qint64 todayKey,
                                  const std::function<bool(const std::optional<QString>&)>& isGone = {});
};

Q_DECLARE_METATYPE(PlanDayRow)

// The plan list's day cards. A card reads its day as the row itself ("row"); "entries" gives
// the same as maps.
class PlanDayModel : public ValueListModel<PlanDayRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a PlanPageLogic makes its model")
public:
  explicit PlanDayModel(QObject* parent = nullptr);
};
