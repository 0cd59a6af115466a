#pragma once

#include "base/time/timekeeper.h"
#include "data/info/experience_info.h"
#include "data/info/inventory_info.h"
#include "data/info/plan_condition_info.h"
#include "data/info/recipe_info.h"

// What pages stamp on a record they create: a time-ordered uid, the time and the session's
// next usn (the makers fail with SessionStateError with nobody signed in), besides the time of
// day of a change. Made once by the window's services and handed to pages as a typed input
// (`stamps: RecordStamps`), so a page reaches neither the process clock nor the session
// itself; a page test's clock is fixed.
class RecordStamps : public Timekeeper {
  Q_OBJECT
public:
  using Timekeeper::Timekeeper;
  [[nodiscard]] RecipeInfo newRecipe() const;
  [[nodiscard]] PlanConditionInfo newCondition(const QString& index) const;
  [[nodiscard]] ExperienceInfo newExperience(const std::optional<QString>& recipeId,
                                             const std::optional<QString>& content,
                                             const std::optional<QStringList>& imageUris) const;
  [[nodiscard]] InventoryInfo newInventory(const QString& index, const std::optional<QString>& group) const;
  // A time-ordered id for what is not stored (an open's handle, a folder name).
  [[nodiscard]] QString newId() const;
};
