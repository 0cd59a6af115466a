#pragma once

#include "base/json/json_util.h"
#include "data/info/recipe_web_importer_config.h"

#include <optional>

// Privacy-policy information of the no-state configuration.
struct PrivacyInfo {
  // When the policy last changed, Unix ms.
  std::optional<qint64> updateTime;

  [[nodiscard]] OrderedJson toJson() const;
  static PrivacyInfo fromJson(const OrderedJson& obj);
  bool operator==(const PrivacyInfo&) const = default;
};

// The configuration document the program downloads at start-up without a sign-in.
struct NoStateConfigInfo {
  std::optional<PrivacyInfo> privacyInfo;
  std::optional<RecipeWebImporterConfig> recipeWebImporter;

  [[nodiscard]] OrderedJson toJson() const;
  // Every key optional; a present value of the wrong kind is a JsonTypeError.
  static NoStateConfigInfo fromJson(const OrderedJson& obj);
  bool operator==(const NoStateConfigInfo&) const = default;
};
