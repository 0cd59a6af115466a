/*
 * Gives plan condition tests a page stack that remembers its calls, and builders for recipes and
 * rules. RecordingPageStack keeps each URL with its properties in call order, so a test can see
 * where a Navigator attached to it went. addRule writes through the world's DAOs, so tests load
 * the holders afterwards, before a logic object reads the rule.
 */
#pragma once

#include "card_world.h"
#include "fake_plan_condition_source.h"

#include "app/navigation/navigator.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

// Records what the navigator asks its page stack to show.
class RecordingPageStack : public QObject {
  Q_OBJECT
public:
  QList<std::pair<QUrl, QVariantMap>> pushed;
  int pops = 0;
  Q_INVOKABLE QVariant pushPage(const QVariant& url, const QVariant& properties) {
    pushed.append({url.toUrl(), properties.toMap()});
    // The returned page object is parented to the stack, so it stays valid until the stack is
    // destroyed.
    return QVariant::fromValue(new QObject(this));
  }
  Q_INVOKABLE QVariant replaceAllPages(const QVariant& url, const QVariant& properties) {
    // A replacement is recorded as a push, so the list alone does not tell the two apart.
    return pushPage(url, properties);
  }
  Q_INVOKABLE void popPage() { ++pops; }
};

namespace plan_condition_test {

inline RecipeInfo recipe(const QString& uid, const QString& name) {
  RecipeInfo r;
  r.uid = uid;
  r.recipeName = name;
  return r;
}

// A ticked rule of a meal time over a tag holding the given recipes, stored in the world.
inline PlanConditionInfo addRule(CardWorld& world, const QString& meal, qint64 count, const QStringList& recipeNames,
                                 const QString& index, qint64 open = 1,
                                 const std::optional<QString>& people = std::nullopt) {
  const TagInfo tag = world.addTag(QStringLiteral("tag") + index);
  for (const QString& name : recipeNames) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = name;
    r.people = people;
    world.db->recipeDao().addBean(r);
    RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(r.uid, tag.uid);
    world.db->recipeTagLinkTableDao().addBean(link);
  }
  PlanConditionInfo rule = PlanConditionInfo::newData(index);
  rule.isOpen = open;
  rule.name = meal + QStringLiteral(" rule");
  // An empty meal leaves mealTimeName unset, which gives a rule without a meal time.
  if (!meal.isEmpty()) rule.mealTimeName = meal;
  rule.count = count;
  rule.expression = {{0, tag.uid, {}}};
  world.db->planConditionDao().addBean(rule);
  return rule;
}

}  // namespace plan_condition_test
