/*
 * run() hands the dump's resource path to a detached conversion task.
 */
#include "pager/dev/v1_test_logic.h"

#include "base/task/unhandled_task_error.h"
#include "recipe_db_v1_to_v2/v1_help.h"

void V1TestLogic::run() { runDetached(V1Help::aa(QString(kDump), this)); }
