/*
 * Turns a day's planned entries into what a calendar row shows, and hands finished rows to QML
 * under role names. The functions in plan_calendar hold no state: a row number gives a day key,
 * the key gives the date text, and the day's entries give the blocks in their own order. The model
 * only maps the fields of rows already built.
 */
#include "pager/mark_plan/plan_calendar_model.h"

#include "base/util/date_util.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace plan_calendar {

// Row 0 gives baseDay - 7 * 86400000, a week earlier; row 27 gives 20 days later.
qint64 dayOfRow(qint64 baseDay, int row) { return baseDay + qint64(row - kBaseRow) * kDayMs; }

QString dateText(qint64 dayKey) {
  // Read as UTC because the key is a UTC midnight; a local zone west of it would show the day
  // before.
  const QDateTime day = QDateTime::fromMSecsSinceEpoch(dayKey, Qt::UTC);
  return day.toString(u"MM/dd"_s) + date_util::getMonth(day);
}

QVariantList dayBlocks(const QList<PlanInfo>& entries, const std::function<QString(const QString&)>& toDisplayImage,
                       const std::function<bool(const std::optional<QString>&)>& isGone) {
  QVariantList blocks;
  for (const PlanInfo& entry : entries) {
    if (entry.type == PlanInfo::kTypeHead) {
      if (!entry.recipeList || entry.recipeList->isEmpty()) continue;
      QStringList uids;
      QStringList names;
      QVariantList gone;
      bool anyGone = false;
      for (const PlanInfo& recipe : *entry.recipeList) {
        const bool isRecipeGone = isGone && isGone(recipe.recipeId);
        anyGone = anyGone || isRecipeGone;
        // The three lists grow together, so one index means the same entry in each. A missing name
        // still adds an empty string: "A", none, "B" joins to "A\n\nB", three lines for three
        // uids.
        uids << recipe.uid;
        names << recipe.recipeName.value_or(QString());
        gone << isRecipeGone;
      }
      // The lines' text is joined here and the entries are plain lists, not a map each: the
      // calendar's row takes a day's blocks as script values whenever it is handed that day.
      QVariantMap block{{u"kind"_s, u"meal"_s},
                        {u"uid"_s, entry.uid},
                        {u"title"_s, entry.mealTimeName.value_or(QString())},
                        {u"uids"_s, uids},
                        {u"lines"_s, names.join(u'\n')},
                        {u"anyGone"_s, anyGone}};
      // PlanDayPicture::measure() takes a missing list as no entry gone.
      if (anyGone) block.insert(u"gone"_s, gone);
      blocks << block;
    } else if (entry.type == PlanInfo::kTypeNote) {
      const QString text = entry.note.value_or(QString());
      const QStringList images = entry.image.value_or(QStringList());
      if (text.isEmpty() && images.isEmpty()) continue;
      QStringList shown;
      // Without a mapper the stored reference is passed on unchanged.
      for (const QString& image : images) shown << (toDisplayImage ? toDisplayImage(image) : image);
      blocks << QVariantMap{{u"kind"_s, u"note"_s}, {u"uid"_s, entry.uid}, {u"text"_s, text}, {u"images"_s, shown}};
    }
  }
  return blocks;
}

}  // namespace plan_calendar

namespace {
QList<ValueListModel<PlanCalendarRow>::Role> calendarRoles() {
  return {
      {"dayKey", [](const PlanCalendarRow& r) { return QVariant(r.dayKey); }},
      {"dateText", [](const PlanCalendarRow& r) { return QVariant(r.dateText); }},
      {"selected", [](const PlanCalendarRow& r) { return QVariant(r.selected); }},
      {"empty", [](const PlanCalendarRow& r) { return QVariant(r.empty); }},
      {"blocks", [](const PlanCalendarRow& r) { return QVariant(r.blocks); }},
  };
}
}  // namespace

PlanCalendarModel::PlanCalendarModel(QObject* parent) : ValueListModel(calendarRoles(), parent) {}

qint64 PlanCalendarModel::dayAt(int row) const { return row >= 0 && row < rows().size() ? rows().at(row).dayKey : 0; }
