#pragma once

#include "base/time/micro_time.h"
#include "data/info/food_info.h"
#include "data/info/recipe_info.h"
#include "data/info/step_info.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The parts of a recipe's lists, for tests that write them out (`using namespace RecipeParts`).
namespace RecipeParts {
inline FoodInfo line(std::optional<QString> name, std::optional<QString> amount = std::nullopt) {
  return FoodInfo(false, std::move(name), std::move(amount));
}
inline FoodInfo heading(const QString& name) { return FoodInfo(true, name, std::nullopt); }
inline StepInfo step(std::optional<QString> text, std::optional<QString> image = std::nullopt) {
  return StepInfo(std::move(image), std::move(text));
}
}  // namespace RecipeParts

// A recipe record built field by field for tests: created and updated at 1000 s, usn 1, last
// opened when created, empty lists, unless a setter says otherwise.
class RecipeBuilder {
public:
  explicit RecipeBuilder(QString uid)
      : m_recipe(MicroTime::fromSeconds(1000), std::move(uid), MicroTime::fromSeconds(1000), 1) {}

  RecipeBuilder& updated(MicroTime time) { return set(&RecipeInfo::updateTime, time); }
  RecipeBuilder& lastOpened(MicroTime time) { return set(&RecipeInfo::lastCheckTime, time); }
  RecipeBuilder& name(std::optional<QString> text) { return set(&RecipeInfo::recipeName, std::move(text)); }
  RecipeBuilder& cover(std::optional<QString> reference) { return set(&RecipeInfo::coverUri, std::move(reference)); }
  RecipeBuilder& description(std::optional<QString> text) {
    return set(&RecipeInfo::recipeDescription, std::move(text));
  }
  RecipeBuilder& people(std::optional<QString> text) { return set(&RecipeInfo::people, std::move(text)); }
  RecipeBuilder& todoTime(std::optional<MicroTime> time) { return set(&RecipeInfo::todoTime, time); }
  RecipeBuilder& food(QList<FoodInfo> lines) { return set(&RecipeInfo::foodList, std::move(lines)); }
  RecipeBuilder& steps(QList<StepInfo> list) { return set(&RecipeInfo::stepList, std::move(list)); }

  [[nodiscard]] RecipeInfo build() const { return m_recipe; }

private:
  template <typename T, typename Owner, typename V> RecipeBuilder& set(T Owner::*field, V&& value) {
    m_recipe.*field = std::forward<V>(value);
    return *this;
  }

  RecipeInfo m_recipe;
};
