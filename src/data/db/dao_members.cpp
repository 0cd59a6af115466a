/*
 * Builds and closes the user database object and hands out its data access objects. The
 * constructor prepares the reader pool and a set of empty slots; each accessor passes its slot to
 * lazy(), which fills it at the first call and returns the same object from then on. No lock
 * guards the slots, so the accessors of one database object must not be called from two threads at
 * once.
 */
#include "data/db/my_database.h"

#include "data/db/db_reader.h"
#include "data/db/del_dao.h"
#include "data/db/experience_dao.h"
#include "data/db/inventory_dao.h"
#include "data/db/other_dao.h"
#include "data/db/plan_condition_dao.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "data/db/recipe_tag_link_table_dao.h"
#include "data/db/tag_dao.h"
#include "data/db/user_dao.h"

// The data access members, each made on first use and kept with its database object.
struct MyDatabase::Daos {
  std::unique_ptr<DelDao> del;
  std::unique_ptr<OtherDao> other;
  std::unique_ptr<RecipeDao> recipe;
  std::unique_ptr<TagDao> tag;
  std::unique_ptr<UserDao> user;
  std::unique_ptr<RecipeTagLinkTableDao> link;
  std::unique_ptr<ExperienceDao> experience;
  std::unique_ptr<PlanDao> plan;
  std::unique_ptr<PlanConditionDao> planCondition;
  std::unique_ptr<InventoryDao> inventory;
};

namespace {
template <typename Dao> Dao& lazy(std::unique_ptr<Dao>& slot, MyDatabase& db) {
  if (!slot) slot = std::make_unique<Dao>(db);
  return *slot;
}
}  // namespace

MyDatabase::MyDatabase(QString path) : MyDatabase(std::move(path), Options()) {}
// m_readers is built from m_path, and members are initialized in declaration order, so m_path must
// stay declared before it.
MyDatabase::MyDatabase(QString path, Options options)
    : m_path(std::move(path)),
      m_options(std::move(options)),
      m_readers(std::make_shared<ReaderConnections>(m_path)),
      m_daos(std::make_unique<Daos>()) {
  // A reader opened by ReaderConnections::take() arrives with its pool's counter and keeps it, so
  // it sees the file growths that pool's checkpoints count.
  if (!m_options.fileGrowths) m_options.fileGrowths = m_readers->fileGrowths();
}
// Closes while the pool and the access objects still exist, as members are destroyed only after
// this body.
MyDatabase::~MyDatabase() { close(); }

DelDao& MyDatabase::delDao() { return lazy(m_daos->del, *this); }
OtherDao& MyDatabase::otherDao() { return lazy(m_daos->other, *this); }
RecipeDao& MyDatabase::recipeDao() { return lazy(m_daos->recipe, *this); }
TagDao& MyDatabase::tagDao() { return lazy(m_daos->tag, *this); }
UserDao& MyDatabase::userDao() { return lazy(m_daos->user, *this); }
RecipeTagLinkTableDao& MyDatabase::recipeTagLinkTableDao() { return lazy(m_daos->link, *this); }
ExperienceDao& MyDatabase::experienceDao() { return lazy(m_daos->experience, *this); }
PlanDao& MyDatabase::planDao() { return lazy(m_daos->plan, *this); }
PlanConditionDao& MyDatabase::planConditionDao() { return lazy(m_daos->planCondition, *this); }
InventoryDao& MyDatabase::inventoryDao() { return lazy(m_daos->inventory, *this); }
