#include "sync/received_recipe_row.h"

#include "data/info/plain_list_json.h"

#include <utility>

RecipeTableData receivedRecipeRow(RecipeInfo& received, const RecipeReceive& wire) {
  // A text in the written form decodes to a list that is written back as that same text.
  const auto written = [](const std::optional<QString>& text, bool (*isWritten)(QStringView)) {
    return text && !text->isEmpty() && isWritten(*text);
  };
  // Only a list that is stored at all: an empty ingredient list leaves its column empty.
  const bool keepFood = received.foodList && !received.foodList->isEmpty() &&
                        written(wire.foodListJson, &PlainListJson::isFoodListText);
  const bool keepSteps = received.stepType == 0 && written(wire.stepText, &PlainListJson::isStepListText);
  // The kept lists are set aside, so that the row is made without writing them.
  std::optional<QList<FoodInfo>> food;
  std::optional<QList<StepInfo>> steps;
  if (keepFood) food = std::exchange(received.foodList, std::nullopt);
  if (keepSteps) steps = std::exchange(received.stepList, QList<StepInfo>());
  RecipeTableData row = received.toRecipeTableData();
  if (keepFood) {
    row.foodListJson = wire.foodListJson;
    received.foodList = std::move(food);
  }
  if (keepSteps) {
    row.stepText = received.stepText = wire.stepText;
    received.stepList = std::move(steps);
  }
  return row;
}
