#pragma once

#include "data/info/del_info.h"
#include "data/info/experience_info.h"
#include "data/info/inventory_info.h"
#include "data/info/other_info.h"
#include "data/info/plan_condition_info.h"
#include "data/info/plan_info.h"
#include "data/info/recipe_info.h"
#include "data/info/recipe_tag_link_info.h"
#include "data/info/tag_info.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

struct ReadyLists;

// The check-sync answer: the server's time (Unix ms) and its highest usn for the account.
struct CheckSyncResult {
  std::optional<qint64> time;
  std::optional<qint64> serverMaxUsn;

  static CheckSyncResult fromJson(const OrderedJson& obj);
  [[nodiscard]] OrderedJson toJson() const;
};

// The rows and deletions of one exchange: the "data" of a sync request and the answer of
// the sync data call. Lists that are none were absent or null on the wire.
struct SyncReceiveDbInfo {
  std::optional<qint64> serverMaxUsn;
  std::optional<qint64> allPlan, allRecipe, allExperience, allTag, allInventory, allPlanCondition, allRecipeTagLink,
      allOther;
  std::optional<QList<PlanReceive>> planList;
  std::optional<QList<RecipeReceive>> recipeList;
  std::optional<QList<ExperienceReceive>> experienceList;
  std::optional<QList<TagReceive>> tagList;
  std::optional<QList<InventoryReceive>> inventoryList;
  std::optional<QList<PlanConditionReceive>> planConditionList;
  std::optional<QList<RecipeTagLinkReceive>> recipeTagLinkList;
  std::optional<QList<OtherReceive>> otherList;
  std::optional<QStringList> planDel, recipeDel, experienceDel, tagDel, inventoryDel, planConditionDel,
      recipeTagLinkDel;
  // The answer reader's rows of the large lists made ready for their tables, standing in place
  // of those lists' records (src/sync/ready_rows.h); none otherwise. Neither
  // fromJson nor toJson reads or writes them.
  std::shared_ptr<const ReadyLists> ready;
  // Rows of the answer that could not be read into their records: left out (and logged) by
  // the answer reader; the apply counts them with the rows it leaves out.
  std::size_t unreadableRows = 0;

  // JsonTypeError for a row that is not an object or a deletion that is not a text.
  static SyncReceiveDbInfo fromJson(const OrderedJson& obj);
  [[nodiscard]] OrderedJson toJson() const;
  // The deletion list of a tombstone kind (recipe 1, tag 2, …), none when absent.
  [[nodiscard]] const std::optional<QStringList>& delList(DelType type) const;
  std::optional<QStringList>& delList(DelType type);
};

// The body of the sync data call.
struct SyncReceiveInfo {
  qint64 lastSyncUsn = 0;
  qint64 localMaxUsn = 0;
  SyncReceiveDbInfo data;

  [[nodiscard]] OrderedJson toJson() const;
  static SyncReceiveInfo fromJson(const OrderedJson& obj);
};
