/*
 * Looks up and replaces request headers by name without regard to case.
 */
#include "data/net/net_request.h"

std::optional<QString> NetRequest::header(const QString& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

// A replaced header keeps its position and the spelling of its name; a new one goes last.
void NetRequest::setHeader(const QString& name, const QString& value) {
  for (auto& [key, old] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) {
      old = value;
      return;
    }
  }
  headers.append({name, value});
}
