#pragma once

#include <QString>
#include <QStringList>

// Text helpers shared by the searches.
class TextUtil {
public:
  // The words of a search text: split at every ASCII space, empty pieces dropped, nothing
  // else changed (other white space, including the full-width space, does not split).
  static QStringList getSearchTextList(const QString& text);
};
