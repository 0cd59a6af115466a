#pragma once

#include "data/info/plan_info.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>

#include <functional>

// One row of the plan tab's calendar column: a day with what is planned for it.
struct PlanCalendarRow {
  qint64 dayKey = 0;
  // "03/09(今)".
  QString dateText;
  bool selected = false;
  // Nothing to show ("无计划"): no head with recipes, no note with text or pictures, no voice.
  bool empty = true;
  // The day's blocks in order: {kind "meal", title, uids (the entries'), lines (the names, one a
  // line), anyGone, gone (a flag per entry, only when anyGone)} for a head with recipes,
  // {kind "note", uid, text, images} for a note with content.
  QVariantList blocks;
};

// The calendar column's rules, free of any view.
namespace plan_calendar {
inline constexpr int kRowCount = 28;
// The row that shows the base date; the rows above it are the week before.
inline constexpr int kBaseRow = 7;
inline constexpr qint64 kDayMs = 86400000;

// The day key of a row: the base date's key moved by (row - 7) whole days. Day keys are UTC
// midnights, so whole days of milliseconds never cross a clock change.
[[nodiscard]] qint64 dayOfRow(qint64 baseDay, int row);
// "MM/dd" of the key's UTC date and its weekday mark ("(今)", "(明)", "(三)").
[[nodiscard]] QString dateText(qint64 dayKey);
// The blocks of a day's entries; a voice entry and a top-level recipe entry show nothing.
// toDisplayImage maps a stored picture reference for display; isGone tells a recipe deleted
// since it was planned (none: no recipe is).
[[nodiscard]] QVariantList dayBlocks(const QList<PlanInfo>& entries,
                                     const std::function<QString(const QString&)>& toDisplayImage,
                                     const std::function<bool(const std::optional<QString>&)>& isGone = {});
}  // namespace plan_calendar

// The 28 rows of the calendar column.
class PlanCalendarModel : public ValueListModel<PlanCalendarRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a ChoosePlanCalendarLogic makes its model")
public:
  explicit PlanCalendarModel(QObject* parent = nullptr);
  // The day key of a row; 0 out of range.
  [[nodiscard]] Q_INVOKABLE qint64 dayAt(int row) const;
};
