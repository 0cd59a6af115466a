#pragma once
// Every data access object of the user database, for callers that use several.

#include "data/db/del_dao.h"
#include "data/db/experience_dao.h"
#include "data/db/inventory_dao.h"
#include "data/db/my_database.h"
#include "data/db/other_dao.h"
#include "data/db/plan_condition_dao.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "data/db/recipe_tag_link_table_dao.h"
#include "data/db/tag_dao.h"
#include "data/db/user_dao.h"
