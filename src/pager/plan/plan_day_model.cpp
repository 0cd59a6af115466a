/*
 * Turns the plan's day lists into rows that say what each day card draws, and compares two rows so
 * that an unchanged card can stay. ofDays makes the rows of one build, which share one
 * PlanGoneMarks: a day's deletion marks are worked out when gone is first called for it and are
 * kept there. Recipe places are counted over the drawn meal times alone, and gone, drawnEntries
 * and entries must agree on that count. Captions and entry maps are made anew on each call, so
 * drawsSame avoids the maps and makes captions only when the two rows have a different today.
 */
#include "pager/plan/plan_day_model.h"

#include "base/util/date_util.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Text of blanks alone counts as none, so a note holding only spaces and no picture is not drawn.
bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

bool drawnHead(const PlanInfo& e) { return e.type == PlanInfo::kTypeHead && e.recipeList && !e.recipeList->isEmpty(); }
bool drawnNote(const PlanInfo& e) {
  return e.type == PlanInfo::kTypeNote && (hasText(e.note) || (e.image && !e.image->isEmpty()));
}

// What a card shows of an entry, and what its taps hand on (uid, recipe id).
bool sameRecipe(const PlanInfo& a, const PlanInfo& b) {
  // A field added to the card must be compared here too, or a change to it alone would leave the
  // old card standing.
  return a.uid == b.uid && a.recipeName == b.recipeName && a.recipeId == b.recipeId && a.isSelect == b.isSelect;
}
bool sameEntry(const PlanInfo& a, const PlanInfo& b) {
  if (a.type != b.type) return false;
  if (a.type == PlanInfo::kTypeHead) {
    if (a.mealTimeName != b.mealTimeName || a.recipeList.has_value() != b.recipeList.has_value()) return false;
    // Two lists sharing one buffer are equal without a look at their recipes, the usual gain of
    // Qt's implicit sharing.
    if (!a.recipeList || a.recipeList->isSharedWith(*b.recipeList)) return true;
    return std::equal(a.recipeList->cbegin(), a.recipeList->cend(), b.recipeList->cbegin(), b.recipeList->cend(),
                      sameRecipe);
  }
  if (a.type == PlanInfo::kTypeNote)
    return a.uid == b.uid && a.note == b.note && a.image == b.image && a.isSelect == b.isSelect;
  // Neither drawnHead nor drawnNote accepts another type, so such entries put nothing on the card
  // and their contents cannot make two cards differ.
  return true;
}
}  // namespace

namespace {
PlanDayRow rowOf(const QList<PlanInfo>& day, qint64 todayKey) {
  PlanDayRow row;
  // The day's key is read from its first entry, so the entries of one list are expected to share
  // one planTimeUtc. An empty list gets key 0.
  row.day = day.isEmpty() ? 0 : day.first().planTimeUtc;
  row.todayKey = todayKey;
  // Strictly before: the day whose key equals todayKey is still today, not history.
  row.history = row.day < todayKey;
  row.drawn = !PlanInfo::isNull(day);
  row.list = day;
  return row;
}
}  // namespace

PlanDayRow PlanDayRow::of(const QList<PlanInfo>& day, qint64 todayKey,
                          const std::function<bool(const std::optional<QString>&)>& isGone) {
  return ofDays({day}, todayKey, isGone).first();
}

QList<PlanDayRow> PlanDayRow::ofDays(const QList<QList<PlanInfo>>& days, qint64 todayKey,
                                     const std::function<bool(const std::optional<QString>&)>& isGone) {
  std::shared_ptr<PlanGoneMarks> marks;
  // Without a test no marks are made at all; gone then gives an empty list and goneKnown is true
  // from the start.
  if (isGone) {
    marks = std::make_shared<PlanGoneMarks>();
    marks->isGone = isGone;
    marks->byDay.resize(days.size());
  }
  QList<PlanDayRow> rows;
  rows.reserve(days.size());
  for (qsizetype i = 0; i < days.size(); ++i) {
    rows << rowOf(days.at(i), todayKey);
    rows.back().marks = marks;
    // The slot is the row's index into byDay, which was sized to one place per day above; a copied
    // row keeps both and so finds the same marks.
    rows.back().slot = i;
  }
  return rows;
}

const QList<bool>& PlanDayRow::gone() const {
  static const QList<bool> none;
  if (!marks) return none;
  // The cache is reached through the shared pointer, which lets this const method fill it for the
  // row and its copies.
  std::optional<QList<bool>>& known = marks->byDay.at(slot);
  if (known) return *known;
  QList<bool> gone;
  qsizetype at = 0;
  for (const PlanInfo& entry : list) {
    if (!drawnHead(entry)) continue;
    for (const PlanInfo& r : *entry.recipeList) {
      const bool isOne = marks->isGone(r.recipeId);
      // The list stays empty until the first deleted recipe, then is filled up with false for
      // those before it. With the third of four recipes deleted, at is 2: two false are put in,
      // then true, then false for the fourth. With none deleted it stays empty and goneAt answers
      // false everywhere.
      if (isOne && gone.isEmpty()) gone.resize(at, false);
      if (isOne || !gone.isEmpty()) gone << isOne;
      ++at;
    }
  }
  known = std::move(gone);
  return *known;
}

QString PlanDayRow::caption() const {
  // Both keys are read as UTC, the form they are kept in, so the local time zone cannot move the
  // date.
  return date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(day, Qt::UTC), false,
                                         QDateTime::fromMSecsSinceEpoch(todayKey, Qt::UTC));
}

QString PlanDayRow::weekday() const {
  return date_util::getPlanDateFormatWeekday(QDateTime::fromMSecsSinceEpoch(day, Qt::UTC)).trimmed();
}

// The pointers reach into this row's list, so they hold only while the row lives and its list is
// unchanged.
std::vector<PlanCardEntry> PlanDayRow::drawnEntries() const {
  std::vector<PlanCardEntry> out;
  qsizetype at = 0;
  for (const PlanInfo& entry : list) {
    if (drawnHead(entry)) {
      // The place is noted before the meal time's own recipes are added: meal times of two and
      // three recipes start at 0 and 2, and a note after them is given 5.
      out.push_back({&entry, at});
      at += entry.recipeList->size();
    } else if (drawnNote(entry)) {
      out.push_back({&entry, at});
    }
  }
  return out;
}

int PlanDayRow::entryCount() const {
  return static_cast<int>(std::count_if(list.cbegin(), list.cend(),
                                        [](const PlanInfo& e) { return drawnHead(e) || drawnNote(e); }));
}

QVariantList PlanDayRow::entries() const {
  QVariantList out;
  for (const PlanCardEntry& drawn : drawnEntries()) {
    const PlanInfo& entry = *drawn.info;
    if (entry.type == PlanInfo::kTypeHead) {
      QVariantList recipes;
      recipes.reserve(entry.recipeList->size());
      qsizetype at = drawn.firstRecipe;
      for (const PlanInfo& r : *entry.recipeList) {
        // The place goes up once per recipe in the same order gone counted them, so each map gets
        // its own mark.
        recipes << QVariantMap{{u"uid"_s, r.uid},
                               {u"name"_s, r.recipeName.value_or(QString())},
                               {u"recipeId"_s, r.recipeId.value_or(QString())},
                               {u"selected"_s, r.isSelect},
                               {u"gone"_s, goneAt(at++)}};
      }
      out << QVariantMap{{u"kind"_s, u"head"_s},
                         {u"mealTimeName"_s, entry.mealTimeName.value_or(QString())},
                         {u"recipes"_s, recipes}};
    } else {
      out << QVariantMap{{u"kind"_s, u"note"_s},
                         {u"uid"_s, entry.uid},
                         {u"note"_s, entry.note.value_or(QString()).trimmed()},
                         {u"images"_s, entry.image.value_or(QStringList())},
                         {u"selected"_s, entry.isSelect}};
    }
  }
  return out;
}

bool PlanDayRow::drawsSame(const PlanDayRow& other) const {
  if (day != other.day || history != other.history || drawn != other.drawn) return false;
  // Marks no card asked for were not shown: a card that shows this day later works them out
  // then. Marks that were shown are compared, so a recipe deleted since reaches its card.
  if (goneKnown() && gone() != other.gone()) return false;
  // A new day ("今天" moves on) changes the captions of a few cards, not of all.
  if (todayKey != other.todayKey && caption() != other.caption()) return false;
  if (list.isSharedWith(other.list)) return true;
  // Entries are compared in pairs by position, so a new order or another length counts as a
  // change.
  return std::equal(list.cbegin(), list.cend(), other.list.cbegin(), other.list.cend(), sameEntry);
}

PlanDayModel::PlanDayModel(QObject* parent)
    : ValueListModel<PlanDayRow>(
          {
              {"day", [](const PlanDayRow& r) -> QVariant { return r.day; }},
              {"caption", [](const PlanDayRow& r) -> QVariant { return r.caption(); }},
              {"weekday", [](const PlanDayRow& r) -> QVariant { return r.weekday(); }},
              {"history", [](const PlanDayRow& r) -> QVariant { return r.history; }},
              {"drawn", [](const PlanDayRow& r) -> QVariant { return r.drawn; }},
              {"entries", [](const PlanDayRow& r) -> QVariant { return r.entries(); }},
              {"row", [](const PlanDayRow& r) -> QVariant { return QVariant::fromValue(r); }},
              {"entryCount", [](const PlanDayRow& r) -> QVariant { return r.entryCount(); }},
          },
          parent) {}
