/*
 * Swaps one picture reference for another across recipes, cooking notes and plans as a single unit
 * of work. Each pass goes through the rows its DAO lists, edits a copy and writes it back only if
 * something equalled the old text. The usn provider is called once before each such write. The
 * file also gathers the same three lists for callers that only need to see them.
 */
#include "image_compression/local_image_reference_replacer.h"

#include "data/db/experience_dao.h"
#include "data/db/my_database.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"

namespace {
// Replaces every element equal to from; true when one was.
bool replaceIn(std::optional<QStringList>& list, const QString& from, const QString& to) {
  // A row without a list counts as unchanged, and the list stays absent.
  if (!list) return false;
  bool changed = false;
  for (QString& item : *list) {
    if (item == from) {
      item = to;
      changed = true;
    }
  }
  return changed;
}
}  // namespace

// The database is kept by reference and must outlive the replacer.
LocalImageReferenceReplacer::LocalImageReferenceReplacer(MyDatabase& db, std::function<void()> checkSession,
                                                         std::function<qint64()> usnProvider)
    : m_db(db), m_checkSession(std::move(checkSession)), m_usnProvider(std::move(usnProvider)) {}

bool LocalImageReferenceReplacer::replace(const QString& from, const QString& to) {
  m_checkSession();
  if (from == to) return false;
  // A session change inside throws out of the transaction, which then leaves nothing.
  return m_db.transaction([&] {
    int updated = 0;
    RecipeDao& recipes = m_db.recipeDao();
    for (RecipeInfo recipe : recipes.getNoUploadImageList()) {
      m_checkSession();
      const bool coverChanged = recipe.coverUri == from;
      if (coverChanged) recipe.coverUri = to;
      bool stepChanged = false;
      if (recipe.stepList) {
        for (StepInfo& step : *recipe.stepList) {
          if (step.imageUri == from) {
            step.imageUri = to;
            stepChanged = true;
          }
        }
      }
      if (!coverChanged && !stepChanged) continue;
      m_usnProvider();  // the stamp below is the session's next usn
      // The conversion yields the steps in their stored text form. Only the changed columns are
      // then copied into the update, so a new cover does not rewrite the steps.
      const RecipeTableData row = recipe.toRecipeTableData();
      RecipeTableCompanion fields;
      if (coverChanged) fields.set(&RecipeTableData::coverUri, row.coverUri);
      if (stepChanged) fields.set(&RecipeTableData::stepText, row.stepText);
      recipes.updateRecipeFields(recipe.uid, fields);
      ++updated;
    }
    ExperienceDao& experiences = m_db.experienceDao();
    for (ExperienceInfo experience : experiences.getNoUploadImageList()) {
      m_checkSession();
      if (!replaceIn(experience.imageUris, from, to)) continue;
      m_usnProvider();
      experiences.updateExpImages(experience);
      ++updated;
    }
    PlanDao& plans = m_db.planDao();
    for (PlanInfo plan : plans.getNoUploadPlanList()) {
      m_checkSession();
      if (!replaceIn(plan.image, from, to)) continue;
      m_usnProvider();
      plans.updatePlanImages(plan);
      ++updated;
    }
    // Catches a session that ended after the last row's check, while the writes can still be
    // undone.
    m_checkSession();
    return updated > 0;
  });
}

WaitUploadImageSourceGroup WaitUploadImageSourceGroup::checkImage(MyDatabase& db) {
  WaitUploadImageSourceGroup group;
  group.recipes = db.recipeDao().getNoUploadImageList();
  group.experiences = db.experienceDao().getNoUploadImageList();
  group.plans = db.planDao().getNoUploadPlanList();
  return group;
}
