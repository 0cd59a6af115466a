/*
 * Removes credentials, personal data and paths from text before it is logged or exported. redact
 * runs a fixed series of patterns over the text, each working on the result of the one before, and
 * cuts the length last. URLs go through redactUrl, which keeps their rough shape. module and
 * eventName do not redact; they force short labels into a limited character set. The patterns are
 * compiled once, on first use, and shared by all calls.
 */
#include "app/diagnostics/diagnostic_log_redactor.h"

#include "base/util/text_util.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The patterns follow ECMAScript rules, where \s also matches the Unicode spaces; PCRE's
// \s does not, so it is spelled out (inside a class as kWs, alone as [kWs]).
const QString kWs =
    u"\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"_s;

QString ws() { return u'[' + kWs + u']'; }

QRegularExpression compile(const QString& pattern, bool caseInsensitive = false) {
  QRegularExpression re(
      pattern, caseInsensitive ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
  re.optimize();
  return re;
}

// Compiled once per process and only read afterwards.
struct Patterns {
  QRegularExpression url = compile(u"https?://[^"_s + kWs + u"\"<>]+"_s, true);
  QRegularExpression bearer = compile(u"\\bBearer"_s + ws() + u"+[A-Za-z0-9._~+/=-]+"_s, true);
  QRegularExpression jwt = compile(u"\\beyJ[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]{8,}(?:\\.[A-Za-z0-9_-]{8,})?\\b"_s);
  // Group 1 is the key with its separator, which redact puts back. The value is a whole quoted
  // string, or a run up to white space, comma, semicolon or closing bracket. There is no word
  // boundary before the key, so "filename=x" matches from "name" on.
  QRegularExpression sensitiveAssignment = compile(
      u"([\"']?(?:authorization|cookie|set-cookie|password|passwd|secret|api[_-]?key|access[_-]?key|"
      u"access[_-]?token|refresh[_-]?token|token|user[_-]?id|uid|email|phone|request[_-]?body|"
      u"response[_-]?body|request[_-]?data|response[_-]?data|payload|form[_-]?data|json|recipe|"
      u"content|description|note|title|name|food|step)[\"']?"_s +
          ws() + u"*[:=]"_s + ws() + u"*)(?:\"[^\"]*\"|'[^']*'|[^"_s + kWs + u",;}\\]]+)"_s,
      true);
  QRegularExpression email =
      compile(u"(?<![A-Za-z0-9._%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}(?![A-Za-z0-9])"_s);
  QRegularExpression uuid = compile(u"\\b[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\b"_s, true);
  // Needs at least 24 characters and one digit, so long ordinary words without digits stay
  // readable.
  QRegularExpression longIdentifier =
      compile(u"\\b(?=[A-Za-z0-9_-]{24,}\\b)(?=[A-Za-z0-9_-]*[0-9])[A-Za-z0-9_-]+\\b"_s);
  // At least ten characters, first and last being digits: any separate run of ten digits counts as
  // a phone number, nine digits do not.
  QRegularExpression phone = compile(u"(?<!\\d)(?:\\+?\\d[\\d -]{8,}\\d)(?!\\d)"_s);
  QRegularExpression ipv4 =
      compile(u"(?<!\\d)(?:(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)(?!\\d)"_s);
  QRegularExpression macAddress = compile(u"\\b(?:[0-9a-f]{2}[:-]){5}[0-9a-f]{2}\\b"_s, true);
  // The part after the separator needs four characters but no digit, so "session started" matches
  // too.
  QRegularExpression contextualIdentifier =
      compile(u"\\b(?:user|uid|account|device|recipe|session)[#:_="_s + kWs + u"-]+[A-Za-z0-9_-]{4,}\\b"_s, true);
  QRegularExpression separator = compile(u"[#:_="_s + kWs + u"-]+"_s);
  QRegularExpression appleContainerPath =
      compile(u"/var/mobile/Containers/(?:Data/)?Application/[0-9A-Fa-f-]+(?:/[^"_s + kWs + u"]*)?"_s);
  QRegularExpression homePath = compile(u"/(?:Users|home)/[^/"_s + kWs + u"]+(?:/[^"_s + kWs + u"]*)?"_s);
  QRegularExpression windowsPath = compile(u"\\b[A-Za-z]:\\\\(?:[^"_s + kWs + u"\\\\]+\\\\)*[^"_s + kWs + u"]*"_s);
  // \z, not $: PCRE's $ also matches before a final line feed.
  QRegularExpression wholeEventName = compile(u"\\A[A-Za-z][A-Za-z0-9_.-]{0,95}\\z"_s);
  // Needs at least three characters, whereas a whole event name may be a single letter.
  QRegularExpression leadingEventName = compile(u"\\A[A-Za-z][A-Za-z0-9_.-]{2,95}"_s);
  QRegularExpression moduleCharacter = compile(u"[^a-z0-9_.-]"_s);
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

QString replaceEach(const QString& text, const QRegularExpression& re,
                    const std::function<QString(const QRegularExpressionMatch&)>& map) {
  return TextUtil::replaceAllMapped(text, re, map);
}

QString replaceAll(const QString& text, const QRegularExpression& re, const QString& replacement) {
  return replaceEach(text, re, [&](const QRegularExpressionMatch&) { return replacement; });
}

}  // namespace

const DiagnosticLogRedactor& DiagnosticLogRedactor::shared() {
  static const DiagnosticLogRedactor redactor(kDefaultMaxLength);
  return redactor;
}

QString DiagnosticLogRedactor::redact(const std::optional<QString>& value) const {
  return value ? redact(*value) : QString();
}

// An invalid or null variant gives an empty text.
QString DiagnosticLogRedactor::redact(const QVariant& value) const {
  if (!value.isValid() || value.isNull()) return {};
  return redact(value.toString());
}

QString DiagnosticLogRedactor::redact(const QString& value) const {
  const Patterns& p = patterns();
  // URLs go first, while they are still intact for parsing. The later patterns also see the
  // result, so a host that is an IPv4 address is still replaced further down.
  QString text = replaceEach(value, p.url, [](const QRegularExpressionMatch& m) { return redactUrl(m.captured()); });
  // Must run before the assignments. In "Authorization: Bearer abc" the assignment pattern would
  // take Bearer as the whole value, since it stops at the space, and leave abc in the text.
  text = replaceAll(text, p.bearer, u"Bearer <redacted>"_s);
  text = replaceAll(text, p.jwt, u"<token:redacted>"_s);
  text = replaceEach(text, p.sensitiveAssignment,
                     [](const QRegularExpressionMatch& m) -> QString { return m.captured(1) + u"<redacted>"_s; });
  text = replaceAll(text, p.email, u"<email:redacted>"_s);
  text = replaceAll(text, p.uuid, u"<id:redacted>"_s);
  text = replaceAll(text, p.longIdentifier, u"<id:redacted>"_s);
  text = replaceAll(text, p.phone, u"<phone:redacted>"_s);
  text = replaceAll(text, p.ipv4, u"<ip:redacted>"_s);
  text = replaceAll(text, p.macAddress, u"<device:redacted>"_s);
  text = replaceEach(text, p.contextualIdentifier, [&p](const QRegularExpressionMatch& m) -> QString {
    // Keeps the leading word and drops the rest from the first separator on: for "device#a1b2c3"
    // the word device remains, followed by the marker.
    const QString whole = m.captured();
    const auto sep = p.separator.match(whole);
    return whole.left(sep.hasMatch() ? sep.capturedStart() : whole.size()) + u" <id:redacted>"_s;
  });
  text = replaceAll(text, p.appleContainerPath, u"<path:redacted>"_s);
  text = replaceAll(text, p.homePath, u"<path:redacted>"_s);
  text = replaceAll(text, p.windowsPath, u"<path:redacted>"_s);
  // Cut only after the replacements, since a value cut in half might no longer match its pattern.
  // The marker comes on top of the limit, so the result can be 12 characters longer than
  // m_maxLength.
  if (text.size() > m_maxLength) return text.left(m_maxLength) + u"\n<truncated>"_s;
  return text;
}

// Keeps scheme, host, an unusual port and the depth of the path. User name and password are
// dropped because the output is assembled from these parts alone.
QString DiagnosticLogRedactor::redactUrl(const QString& match) {
  QString t = match;
  QString trailing;
  // One final full stop or comma is taken as the sentence's punctuation and put back after the
  // result.
  if (t.endsWith(u'.') || t.endsWith(u',')) {
    trailing = t.right(1);
    t.chop(1);
  }
  const QUrl url(t, QUrl::TolerantMode);
  const QString host = url.isValid() ? url.host(QUrl::FullyDecoded) : QString();
  // Without a readable host nothing of the address is kept.
  if (host.isEmpty()) return u"<url:redacted>"_s + trailing;

  const QString scheme = url.scheme().toLower();
  QString out = scheme + u"://"_s + host.toLower();
  const int port = url.port();
  const int defaultPort = scheme == u"http"_s ? 80 : (scheme == u"https"_s ? 443 : -1);
  // The port is -1 when the URL names none; 443 on https is left out, 8443 is shown.
  if (port >= 0 && port != defaultPort) out += u':' + QString::number(port);
  QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
  if (!path.isEmpty() && path != u"/"_s) {
    if (path.startsWith(u'/')) path.remove(0, 1);
    // Only the number of segments is kept: /a/b/c has two slashes left after the first is removed,
    // which gives 3. A final slash counts as one more segment.
    out += u"/<path:"_s + QString::number(path.count(u'/') + 1) + u'>';
  }
  if (url.hasQuery() || url.hasFragment()) out += u"?<redacted>"_s;
  return out + trailing;
}

QString DiagnosticLogRedactor::module(const QString& text) {
  QString lower = text.toLower();
  // Replaces character by character, then cuts to 48: "Sync/Net 2" becomes "sync_net_2".
  lower.replace(patterns().moduleCharacter, u"_"_s);
  return lower.left(48);
}

QString DiagnosticLogRedactor::eventName(const QString& text) {
  const QString trimmed = text.trimmed();
  const Patterns& p = patterns();
  // A text that is a name as a whole is kept; otherwise its leading name is used, so "sync_failed:
  // code 7" gives "sync_failed". A name over 96 characters is cut to the first 96, and a text with
  // no usable start gets the fixed label.
  if (p.wholeEventName.match(trimmed).hasMatch()) return trimmed;
  const auto leading = p.leadingEventName.match(trimmed);
  if (leading.hasMatch()) return leading.captured();
  return u"unstructured_log"_s;
}
