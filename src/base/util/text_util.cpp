/*
 * Splits search texts into words and rebuilds a text with each regular expression match replaced
 * by a callback's result.
 */
#include "base/util/text_util.h"

QStringList TextUtil::getSearchTextList(const QString& text) {
  return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString TextUtil::replaceAllMapped(const QString& text, const QRegularExpression& re,
                                   const std::function<QString(const QRegularExpressionMatch&)>& map) {
  QString out;
  // End of the previous match; the text from there to the next match is copied unchanged.
  qsizetype last = 0;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += map(m);
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}
