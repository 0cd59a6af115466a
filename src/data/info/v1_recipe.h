#pragma once

#include "base/time/micro_time.h"

#include <QString>

#include <optional>

namespace v1 {

// A recipe of the version-1 database, as far as the conversion to a new recipe reads it.
struct Recipe {
  std::optional<QString> name;
  std::optional<QString> cover;
  std::optional<QString> description;
  std::optional<QString> people;
  std::optional<QString> originUri;
  MicroTime createTime;
  MicroTime lastTime;
  MicroTime modifyDate;
  bool isTodo = false;
};

// The version-1 cover address when it is not empty.
inline std::optional<QString> getV1Image(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace v1
