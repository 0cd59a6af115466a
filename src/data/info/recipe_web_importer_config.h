#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <optional>

// Where the remote importer rule package lies.
struct RecipeWebImporterRulesConfig {
  std::optional<qint64> version;
  std::optional<QString> url;
  std::optional<QString> sha256;
  std::optional<qint64> size;

  [[nodiscard]] OrderedJson toJson() const;
  static RecipeWebImporterRulesConfig fromJson(const OrderedJson& obj);
  bool operator==(const RecipeWebImporterRulesConfig&) const = default;
};

// How the remote importer rules are used.
struct RecipeWebImporterOptionsConfig {
  std::optional<bool> fallbackToBuiltinRules;
  std::optional<qint64> downloadTimeoutSeconds;

  [[nodiscard]] OrderedJson toJson() const;
  static RecipeWebImporterOptionsConfig fromJson(const OrderedJson& obj);
  bool operator==(const RecipeWebImporterOptionsConfig&) const = default;
};

// The manifest of the remote importer rules inside the no-state configuration.
struct RecipeWebImporterConfig {
  std::optional<bool> enabled;
  std::optional<qint64> manifestVersion;
  std::optional<qint64> minAppBuildNumber;
  std::optional<RecipeWebImporterRulesConfig> rules;
  std::optional<RecipeWebImporterOptionsConfig> options;

  [[nodiscard]] OrderedJson toJson() const;
  static RecipeWebImporterConfig fromJson(const OrderedJson& obj);
  bool operator==(const RecipeWebImporterConfig&) const = default;
};
