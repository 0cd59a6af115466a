#include "base/util/text_util.h"

QStringList TextUtil::getSearchTextList(const QString& text) {
  return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
