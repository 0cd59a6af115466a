#pragma once

#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "data/info/plan_info.h"
#include "data/info/recipe_info.h"
#include "data/info/tag_info.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <optional>

// The six layouts of a recipe row.
enum class RecipeSunTitleShowType { tag, centerTag, tagSelect, todoTime, tagAndUpdate, updateTime };

// What the lines under a card, the recipe rows and the plan-day views show, as pure functions.
namespace recipe_rows {

// The filter's pantry names that the recipe uses, in filter order, each once; none without a recipe.
QStringList foodBottomNames(const QStringList& filter, const std::optional<RecipeInfo>& recipe);
// The tag names that are present and non-empty, joined by two spaces.
QString tagBottomText(const QStringList& tagNames);
QString tagBottomText(const std::optional<QList<TagInfo>>& tags);
// The time line of a row: the star day for todoTime (empty without a star), the last-check
// day for updateTime and tagAndUpdate, nothing for the chip layouts.
QString timeLine(RecipeSunTitleShowType type, std::optional<qint64> todoTimeMs, qint64 lastCheckTimeMs);

// One line of the day overview: a meal time or a recipe; gapBelow is 12 before a meal time,
// else 4.
struct DayPlanLine {
  bool isMealTime = false;
  QString text;
  double gapBelow = 4;
};
// The flattened entries of a day as lines; none when no meal time holds a named recipe (the
// view then says "当日无计划"). Entries of other kinds are left out.
QList<DayPlanLine> dayPlanLines(const QList<PlanInfo>& topLevel);

}  // namespace recipe_rows

// The row texts and plan-day lines for QML, over the session's holders the caller hands in.
class RecipeRows : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // Counts up every kClockMs: a time line bound to it ("7秒前") moves on while it is shown.
  Q_PROPERTY(int clock READ clock NOTIFY clockChanged)
public:
  // RecipeSunTitleShowType for QML.
  enum ShowType { Tag, CenterTag, TagSelect, TodoTime, TagAndUpdate, UpdateTime };
  Q_ENUM(ShowType)
  static constexpr int kClockMs = 15000;

  explicit RecipeRows(QObject* parent = nullptr);
  [[nodiscard]] int clock() const { return m_clock; }
  // One step of the clock (every kClockMs).
  void tick();

  Q_INVOKABLE static QString tagBottomText(const QStringList& tagNames);
  // The recipe is read from the recipe holder; without a holder or recipe, nothing.
  Q_INVOKABLE static QStringList foodBottomNames(RecipeController* recipes, const QStringList& filter,
                                                 const QString& recipeId);
  // showType: RecipeSunTitleShowType as int; row: a recipe holder row (todoTime, lastCheckTime in ms).
  Q_INVOKABLE static QString timeLine(int showType, const QVariantMap& row);
  // The day's lines as {isMealTime, text, gapBelow}; empty when nothing is planned or there
  // is no plan holder.
  Q_INVOKABLE static QVariantList dayPlanLines(PlanController* plans, qint64 dayKey);
  // Whether a plan day key is today's (UTC midnight of the local date).
  Q_INVOKABLE static bool isTodayKey(qint64 dayKey);

Q_SIGNALS:
  void clockChanged();

private:
  QTimer m_timer;
  int m_clock = 0;
};
