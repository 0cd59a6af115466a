#include "pager/plan/plan_day_model.h"

#include "base/util/date_util.h"

using namespace Qt::StringLiterals;

namespace {
bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }
}  // namespace

PlanDayRow PlanDayRow::of(const QList<PlanInfo>& day, qint64 todayKey,
                          const std::function<bool(const std::optional<QString>&)>& isGone) {
  PlanDayRow row;
  row.day = day.isEmpty() ? 0 : day.first().planTimeUtc;
  const QDateTime key = QDateTime::fromMSecsSinceEpoch(row.day, Qt::UTC);
  row.caption = date_util::getPlanDateFormatUtc(key, false, QDateTime::fromMSecsSinceEpoch(todayKey, Qt::UTC));
  row.weekday = date_util::getPlanDateFormatWeekday(key).trimmed();
  row.history = row.day < todayKey;
  row.drawn = !PlanInfo::isNull(day);
  for (const PlanInfo& entry : day) {
    if (entry.type == PlanInfo::kTypeHead) {
      if (!entry.recipeList || entry.recipeList->isEmpty()) continue;
      QVariantList recipes;
      for (const PlanInfo& r : *entry.recipeList)
        recipes << QVariantMap{{u"uid"_s, r.uid},
                               {u"name"_s, r.recipeName.value_or(QString())},
                               {u"recipeId"_s, r.recipeId.value_or(QString())},
                               {u"selected"_s, r.isSelect},
                               {u"gone"_s, isGone && isGone(r.recipeId)}};
      row.entries << QVariantMap{{u"kind"_s, u"head"_s},
                                 {u"mealTimeName"_s, entry.mealTimeName.value_or(QString())},
                                 {u"recipes"_s, recipes}};
    } else if (entry.type == PlanInfo::kTypeNote) {
      const QStringList images = entry.image.value_or(QStringList());
      if (!hasText(entry.note) && images.isEmpty()) continue;
      row.entries << QVariantMap{{u"kind"_s, u"note"_s},
                                 {u"uid"_s, entry.uid},
                                 {u"note"_s, entry.note.value_or(QString()).trimmed()},
                                 {u"images"_s, images},
                                 {u"selected"_s, entry.isSelect}};
    }
  }
  return row;
}

PlanDayModel::PlanDayModel(QObject* parent)
    : ValueListModel<PlanDayRow>(
          {
              {"day", [](const PlanDayRow& r) -> QVariant { return r.day; }},
              {"caption", [](const PlanDayRow& r) -> QVariant { return r.caption; }},
              {"weekday", [](const PlanDayRow& r) -> QVariant { return r.weekday; }},
              {"history", [](const PlanDayRow& r) -> QVariant { return r.history; }},
              {"drawn", [](const PlanDayRow& r) -> QVariant { return r.drawn; }},
              {"entries", [](const PlanDayRow& r) -> QVariant { return r.entries; }},
          },
          parent) {}
