/*
 * Looks up the shared network manager among the root services by name.
 */
#include "recipe_web_importer/import_network.h"

#include "base/service/root_service.h"

ImportNetwork& ImportNetwork::instance() { return *rootService<ImportNetwork>("ImportNetwork"); }
