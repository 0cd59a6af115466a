#pragma once

#include "base/json/json_util.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The policies of an import rule: how pages are fetched, how login, verification and error
// pages are recognised, what counts as success and when a web-view page is ready.

struct RecipeFetchPolicy {
  QMap<QString, QString> headers;  // lower-case names: accept, accept-language, referer
  std::optional<QString> encoding;
  std::optional<QString> webViewUserAgent;
  std::optional<int> timeoutSeconds;
  int maxRedirects = 5;
  bool useCookies = true;

  static RecipeFetchPolicy fromJson(const OrderedJson* value);
};

struct RecipePageSignals {
  QStringList urlPatterns;
  QStringList textPatterns;
  QStringList selectors;

  [[nodiscard]] bool isEmpty() const { return urlPatterns.isEmpty() && textPatterns.isEmpty() && selectors.isEmpty(); }
  static RecipePageSignals fromJson(const OrderedJson* value);
};

struct RecipeSuccessCondition {
  QStringList requiredFields;
  QStringList anyFields;
  QStringList selectors;

  static RecipeSuccessCondition fromJson(const OrderedJson* value);
};

struct RecipePagePolicy {
  bool useDefaultDetection = true;
  RecipePageSignals verification;
  RecipePageSignals login;
  RecipePageSignals blocked;
  RecipePageSignals rateLimited;
  RecipePageSignals temporaryFailure;
  RecipeSuccessCondition success;

  static RecipePagePolicy fromJson(const OrderedJson* value);
};

struct RecipeReadyCondition {
  QStringList selectors;
  int timeoutMilliseconds = 5000;
  int settleMilliseconds = 400;

  static RecipeReadyCondition fromJson(const OrderedJson* value);
};

namespace RecipePolicyReaders {
// The shared readers; each raises RecipeImportFormatError with its message.
const OrderedJson& policyObject(const OrderedJson* value, const QString& name);
QStringList policyStrings(const OrderedJson& object, const char* key);
QStringList policySelectors(const OrderedJson& object);
std::optional<int> policyInt(const OrderedJson& object, const char* key, int lowest, int highest);
bool policyBool(const OrderedJson& object, const char* key);
std::optional<QString> policyString(const OrderedJson* value, const QString& key);
std::optional<QString> policyHeader(const OrderedJson* value, const QString& key);
// Absent or JSON null gives nullptr.
const OrderedJson* member(const OrderedJson& object, const char* key);
}  // namespace RecipePolicyReaders
