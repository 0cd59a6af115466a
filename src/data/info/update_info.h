#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <optional>

// The server's update notice (also kept while an update is forced).
struct UpdateInfo {
  std::optional<QString> title;
  std::optional<QString> subTitle;
  std::optional<QString> btnText;
  std::optional<QString> netUrl;
  std::optional<bool> isForce;
  std::optional<qint64> code;
  std::optional<QString> sign;

  [[nodiscard]] OrderedJson toJson() const;
  static UpdateInfo fromJson(const OrderedJson& obj);
  bool operator==(const UpdateInfo&) const = default;
};
