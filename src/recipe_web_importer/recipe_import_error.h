#pragma once

#include <QRegularExpression>
#include <QString>

#include <stdexcept>

// The format error of the importer's rule documents: one message text, raised by the first
// value that breaks a rule.
class RecipeImportFormatError : public std::runtime_error {
public:
  explicit RecipeImportFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
  [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

// Rule patterns come from outside (downloaded packages), so every one is compiled with PCRE2
// limits that stop runaway backtracking: a match that hits them simply finds nothing.
namespace RuleRegex {
// Compiles the pattern with the limits; invalid patterns keep their compiler message.
QRegularExpression compile(const QString& pattern,
                           QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
// Compiles and raises label + " pattern is invalid: " + message when it does not compile, or
// label + " pattern is required" when it is empty.
QRegularExpression validate(const QString& pattern, const QString& label,
                            QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
// The first match of a pattern in the text (no match when the pattern is invalid).
QRegularExpressionMatch firstMatch(const QRegularExpression& re, const QString& text);
}  // namespace RuleRegex
