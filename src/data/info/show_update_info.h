#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <optional>

// One entry of the update log shipped with the program.
struct ShowUpdateInfo {
  QString version;
  qint64 introducedBuild = 0;
  std::optional<QString> time;
  QString content;
  std::optional<bool> main;

  // JsonTypeError for a wrong kind; JsonFormatError for a missing, unreadable or
  // conflicting build number ("introducedBuild" or the older "code").
  static ShowUpdateInfo fromJson(const OrderedJson& obj);
  // All five keys, null for an absent time or main.
  [[nodiscard]] OrderedJson toJson() const;
  bool operator==(const ShowUpdateInfo&) const = default;
};
