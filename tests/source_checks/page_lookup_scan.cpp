#include "page_lookup_scan.h"

#include <QRegularExpression>
#include <QStringList>

namespace page_lookup_scan {

namespace {

// The source with comments and string and character literals blanked, lines kept.
QString codeOnly(const QString& source) {
  QString out = source;
  enum class In { code, line, block, string, character } in = In::code;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out.at(i);
    const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
    switch (in) {
    case In::code:
      if (c == u'/' && next == u'/') in = In::line;
      else if (c == u'/' && next == u'*') in = In::block;
      else if (c == u'"') in = In::string;
      else if (c == u'\'') in = In::character;
      else continue;
      out[i] = u' ';
      break;
    case In::line:
      if (c == u'\n') in = In::code;
      else out[i] = u' ';
      break;
    case In::block:
      if (c == u'*' && next == u'/') {
        out[i] = out[i + 1] = u' ';
        ++i;
        in = In::code;
      } else if (c != u'\n') {
        out[i] = u' ';
      }
      break;
    case In::string:
    case In::character:
      if (c == u'\\' && next != u'\n') {
        out[i] = out[i + 1] = u' ';
        ++i;
      } else if ((in == In::string && c == u'"') || (in == In::character && c == u'\'') || c == u'\n') {
        if (c != u'\n') out[i] = u' ';
        in = In::code;
      } else {
        out[i] = u' ';
      }
      break;
    }
  }
  return out;
}

}  // namespace

QList<Found> lookups(const QString& source) {
  static const QRegularExpression call(
      QString::fromLatin1(R"((?<!\.)(?<!->)\b(instance|current|registered)\s*\(\s*\)|\bServiceRegistry\s*::\s*global\b|)"
                          R"(\bsessionObject\b|\bregisteredHolder\b)"));
  static const QRegularExpression qtApplication(QString::fromLatin1(R"(\bQ(Core|Gui)?Application\s*::\s*$)"));
  QList<Found> found;
  const QStringList lines = codeOnly(source).split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    auto it = call.globalMatch(lines.at(i));
    while (it.hasNext()) {
      const auto match = it.next();
      // Qt's own application object is no dependency of the program's.
      if (qtApplication.match(lines.at(i).left(match.capturedStart())).hasMatch()) continue;
      found.append({i + 1, match.captured(0).remove(u' ')});
    }
  }
  return found;
}

}  // namespace page_lookup_scan
