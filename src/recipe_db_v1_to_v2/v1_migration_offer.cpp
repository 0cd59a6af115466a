/*
 * Repeats the migration page until the driver's check turns false, which takes the done flag or a
 * missing version-1 database.
 */
#include "recipe_db_v1_to_v2/v1_migration_offer.h"

#include "recipe_db_v1_to_v2/v1_migration.h"

bool V1MigrationOffer::hasV1DataToMigrate() const { return V1MigrationDriver::hasV1DataToMigrate(m_root); }

QCoro::Task<void> V1MigrationOffer::run() {
  while (hasV1DataToMigrate()) {
    // Without an opener nothing here could end the loop.
    if (!m_open) co_return;
    auto task = m_open();
    co_await std::move(task);
  }
}
