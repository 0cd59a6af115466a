#include "page_lookup_scan.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

using namespace Qt::StringLiterals;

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

// A function body of a source (its code only) and the name it is called by from outside:
// "Class::name" for a member or a namespace's function defined with its qualifier, and for a
// static member defined inside its class.
struct Body {
  QString name;
  QString code;
};

// The bodies of the functions a source defines outside any function, in namespaces and
// classes too. A line-level reading is not enough: a body is found by its braces.
QList<Body> bodies(const QString& code) {
  static const QRegularExpression qualified(QString::fromLatin1(R"(\b(\w+)\s*::\s*(~?\w+)\s*\()"));
  static const QRegularExpression scope(QString::fromLatin1(R"(\b(namespace|class|struct|union|enum)\b\s*(\w*))"));
  static const QRegularExpression staticMember(QString::fromLatin1(R"(\bstatic\b[^(]*?\b(\w+)\s*\()"));
  struct Level {
    bool transparent;  // a namespace or a class: functions may be defined inside
    QString className;
  };
  QList<Body> out;
  std::vector<Level> levels;
  qsizetype headStart = 0;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code.at(i);
    if (c == u';') {
      headStart = i + 1;
    } else if (c == u'}') {
      if (!levels.empty()) levels.pop_back();
      headStart = i + 1;
    } else if (c == u'{') {
      const QString head = code.mid(headStart, i - headStart);
      const auto kind = scope.match(head);
      const bool declaresScope = kind.hasMatch() && !head.contains(u'(');
      if (declaresScope) {
        const QString word = kind.captured(1);
        levels.push_back({word != u"enum"_s, word == u"namespace"_s ? QString() : kind.captured(2)});
        headStart = i + 1;
        continue;
      }
      // A function body: its name from the head, then its braces skipped as one.
      QString name;
      if (const auto q = qualified.match(head); q.hasMatch()) {
        name = q.captured(1) + u"::"_s + q.captured(2);
      } else if (!levels.empty() && !levels.back().className.isEmpty()) {
        if (const auto m = staticMember.match(head); m.hasMatch()) name = levels.back().className + u"::"_s + m.captured(1);
      }
      int depth = 1;
      qsizetype end = i + 1;
      for (; end < code.size() && depth > 0; ++end) {
        if (code.at(end) == u'{') ++depth;
        else if (code.at(end) == u'}') --depth;
      }
      if (!name.isEmpty() && head.contains(u'(')) out.append({name, code.mid(i, end - i)});
      i = end - 1;
      headStart = end;
    }
  }
  return out;
}

QList<Found> qualifiedCalls(const QString& code, const QSet<QString>& helpers) {
  static const QRegularExpression call(QString::fromLatin1(R"((?<!\.)(?<!->)(?<!::)\b(\w+)\s*::\s*(\w+)\s*\()"));
  QList<Found> found;
  const QStringList lines = code.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    auto it = call.globalMatch(lines.at(i));
    while (it.hasNext()) {
      const auto match = it.next();
      const QString name = match.captured(1) + u"::"_s + match.captured(2);
      if (helpers.contains(name)) found.append({i + 1, name});
    }
  }
  return found;
}

}  // namespace

QSet<QString> reachingHelpers(const QList<QString>& sources) {
  QList<Body> all;
  for (const QString& source : sources) all << bodies(codeOnly(source));
  QSet<QString> reaching;
  // Until no helper joins: one that calls a helper found in the last round reaches too.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Body& body : all) {
      if (reaching.contains(body.name)) continue;
      if (!lookups(body.code).isEmpty() || !qualifiedCalls(body.code, reaching).isEmpty()) {
        reaching.insert(body.name);
        grew = true;
      }
    }
  }
  return reaching;
}

QList<Found> helperCalls(const QString& source, const QSet<QString>& helpers) {
  const QString code = codeOnly(source);
  // The file's own definitions are not calls; what their bodies call is.
  QSet<QString> others = helpers;
  for (const Body& body : bodies(code)) others.remove(body.name);
  return qualifiedCalls(code, others);
}

QList<Found> lookups(const QString& source) {
  static const QRegularExpression call(
      QString::fromLatin1(R"((?<!\.)(?<!->)\b(instance|current|registered|get)\s*\(\s*\)|\bServiceRegistry\s*::\s*global\b|)"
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
