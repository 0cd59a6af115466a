#pragma once

#include "data/db/daos.h"

#include <functional>

// The one way the program reaches the data access objects of the database that the
// application holds for the signed-in user. It keeps no database of its own: each call asks
// the holder, so after a session switch the members lead to the new database at once.
class DaoFactory {
public:
  using Holder = std::function<MyDatabase*()>;

  static DaoFactory& instance();
  // The composition root hands over the application's accessor of the held database.
  void setHolder(Holder holder) { m_holder = std::move(holder); }

  // Each throws NoDatabaseError while no database is held.
  RecipeDao& recipeDao() { return db().recipeDao(); }
  TagDao& tagDao() { return db().tagDao(); }
  RecipeTagLinkTableDao& recipeTagLinkTableDao() { return db().recipeTagLinkTableDao(); }
  ExperienceDao& experienceDao() { return db().experienceDao(); }
  PlanDao& planDao() { return db().planDao(); }
  PlanConditionDao& planConditionDao() { return db().planConditionDao(); }
  InventoryDao& inventoryDao() { return db().inventoryDao(); }
  OtherDao& otherDao() { return db().otherDao(); }
  DelDao& delDao() { return db().delDao(); }
  UserDao& userDao() { return db().userDao(); }

  MyDatabase& db();

private:
  Holder m_holder;
};
