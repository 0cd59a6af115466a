/*
 * Finds the shared factory among the root services and turns an unset holder or a null database
 * into NoDatabaseError.
 */
#include "data/db/dao_factory.h"

#include "base/service/root_service.h"
#include "data/db/db_error.h"

DaoFactory& DaoFactory::instance() { return *rootService<DaoFactory>("DaoFactory"); }

MyDatabase& DaoFactory::db() {
  MyDatabase* held = m_holder ? m_holder() : nullptr;
  if (!held) throw NoDatabaseError("no_user_database");
  return *held;
}
