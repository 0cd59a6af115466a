#pragma once

#include "base/json/json_util.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

// One regular expression that finds an address in a pasted share text.
struct RecipeUrlPatternRule {
  QString pattern;
  qint64 group = 0;
  bool caseSensitive = false;
  bool dotAll = false;
  bool multiLine = false;
  QRegularExpression compiled;

  static RecipeUrlPatternRule fromJson(const OrderedJson& value);
};

// trim, stripTrailingPunctuation or decodeUri.
struct RecipeUrlTransformRule {
  QString type;
  static RecipeUrlTransformRule fromJson(const OrderedJson& value);
};

struct RecipeUrlExtractionRule {
  QString id;
  qint64 version = 1;
  QList<RecipeUrlPatternRule> patterns;
  QList<RecipeUrlTransformRule> transforms;

  static RecipeUrlExtractionRule fromJson(const OrderedJson& value);
};

struct RecipeUrlExtractionRuleSet {
  QList<RecipeUrlExtractionRule> rules;

  static RecipeUrlExtractionRuleSet fromJson(const OrderedJson& value);
  void validate() const;
};

struct RecipeUrlExtractionResult {
  QString url;
  QString ruleId;
  qint64 ruleVersion = 0;
};

// Finds the recipe address in a pasted text with a URL extraction rule set.
class RecipeUrlExtractor {
public:
  static std::optional<RecipeUrlExtractionResult> extract(const QString& text, const RecipeUrlExtractionRuleSet& rules);
  static QString stripTrailingPunctuation(const QString& text);
  static QString decodeUri(const QString& text);
};
