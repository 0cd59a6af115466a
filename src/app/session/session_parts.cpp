#include "app/session/session_parts.h"

std::shared_ptr<SessionParts> SessionParts::current() {
  if (!isRegistered()) registerInstance(std::make_shared<SessionParts>());
  return instance();
}
