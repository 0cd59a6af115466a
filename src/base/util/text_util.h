#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Text helpers shared by the searches.
class TextUtil {
public:
  // The words of a search text: split at every ASCII space, empty pieces dropped, nothing
  // else changed (other white space, including the full-width space, does not split).
  static QStringList getSearchTextList(const QString& text);
  // Every match of re, left to right without overlap, replaced by map(match).
  static QString replaceAllMapped(const QString& text, const QRegularExpression& re,
                                  const std::function<QString(const QRegularExpressionMatch&)>& map);
};

// An absent or empty text: the one emptiness test of the records.
inline bool isEmptyText(const std::optional<QString>& text) { return !text || text->isEmpty(); }
