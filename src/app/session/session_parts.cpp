/*
 * Looks up the composition root's session parts by their service name.
 */
#include "app/session/session_parts.h"

#include "base/service/root_service.h"

std::shared_ptr<SessionParts> SessionParts::current() { return rootService<SessionParts>("SessionParts"); }
