/*
 * Builds the translated wording for a broken-picture entry and for a failure code; the location
 * text puts a date, and for plans a meal name, in front of the wording for the kind of use.
 */
#include "functionality/image/image_repair_text.h"

#include "app/i18n/app_translation.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
QString kindText(const BrokenImageReference& reference) {
  // index counts from 0 and the wording from 1, so index 0 is shown as 1.
  const QString n = QString::number(reference.index + 1);
  switch (reference.kind) {
  case BrokenImageReference::Kind::cover: return qtTrId("imageRepair_cover");
  case BrokenImageReference::Kind::step: return AppTranslation::fillNamed(qtTrId("imageRepair_step"), {{u"n"_s, n}});
  case BrokenImageReference::Kind::experience: return AppTranslation::fillNamed(qtTrId("imageRepair_experience"), {{u"n"_s, n}});
  case BrokenImageReference::Kind::plan: return AppTranslation::fillNamed(qtTrId("imageRepair_plan"), {{u"n"_s, n}});
  }
  return {};
}
}  // namespace

QString imageRepairLocation(const BrokenImageReference& reference) {
  const QString kind = kindText(reference);
  // recordTime wins over planTimeUtc; with neither set, the kind stands alone.
  if (reference.recordTime) {
    const QDateTime at = reference.recordTime->toLocalDateTime();
    return QString::number(at.date().year()) + at.toString(u"-MM-dd HH:mm"_s) + u" · "_s + kind;
  }
  if (reference.planTimeUtc) {
    // Read in UTC, so the day does not shift with the device's time zone: 1709596800000 is
    // 2024-03-05 here, while local time west of UTC would give 2024-03-04.
    const QDate day = QDateTime::fromMSecsSinceEpoch(*reference.planTimeUtc, QTimeZone::utc()).date();
    QString text = QString::number(day.year()) + day.toString(u"-MM-dd"_s) + u" · "_s;
    const QString meal = reference.mealTimeName.value_or(QString());
    if (!meal.isEmpty()) text += meal + u" · "_s;
    return text + kind;
  }
  return kind;
}

QString imageRepairReason(const QString& code) {
  if (code == u"image_file_missing") return qtTrId("imageRepair_missing");
  if (code == u"image_file_empty") return qtTrId("imageRepair_empty");
  if (code == u"image_file_unreadable" || code == u"image_processing_timeout") return qtTrId("imageRepair_unreadable");
  if (code == u"image_file_too_large" || code == u"image_dimensions_too_large") return qtTrId("imageRepair_limit");
  if (code == u"image_file_changed") return qtTrId("imageRepair_changed");
  // A code not matched above, an unknown one included, gets this general text.
  return qtTrId("imageRepair_invalid");
}
