/*
 * Keeps the cookies of a series of page requests. receive takes a Set-Cookie text apart and stores
 * the cookies it accepts; header builds the Cookie line for an address from those whose host, path
 * and scheme fit. Cookies are held in the order they were stored, which decides both eviction and
 * ties.
 */
#include "recipe_web_importer/recipe_fetch_session.h"

#include "base/time/clock.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype kMaxCookies = 100;
constexpr qint64 kMaxAgeSeconds = 315360000;
}  // namespace

std::optional<QDateTime> RecipeFetchSession::parseHttpDate(const QString& input) {
  const QString text = input.trimmed();
  const QLocale c = QLocale::c();
  for (const QString& format :
       {u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s, u"dddd, dd-MMM-yy hh:mm:ss 'GMT'"_s, u"ddd, dd-MMM-yyyy hh:mm:ss 'GMT'"_s,
        u"ddd MMM d hh:mm:ss yyyy"_s, u"ddd MMM  d hh:mm:ss yyyy"_s}) {
    QDateTime dt = c.toDateTime(text, format);
    if (dt.isValid()) {
      // Relabels the parsed time as UTC without shifting it: 07:28 stays 07:28.
      dt.setTimeSpec(Qt::UTC);
      // Two-digit years of the RFC 850 form mean this century or the last.
      if (format.contains(u"yy hh"_s) && dt.date().year() < 1970) dt = dt.addYears(100);
      return dt;
    }
  }
  return std::nullopt;
}

void RecipeFetchSession::receive(const QUrl& address, const std::optional<QString>& setCookie) {
  if (!setCookie) return;
  // Splits only at a comma followed by "name=", so the comma in "expires=Wed, 21 Oct" does not cut
  // a cookie in two.
  static const QRegularExpression split(uR"(,(?=\s*[^\s;,=]+\s*=))"_s);
  static const QRegularExpression forbidden(u"[\\s,;\\x00-\\x1f\\x7f]"_s);
  const QString host = address.host();
  const qint64 now = Clock::current().nowMs();
  for (const QString& cookieText : setCookie->split(split)) {
    const QStringList parts = cookieText.split(u';');
    const QString& first = parts.first();
    const qsizetype eq = first.indexOf(u'=');
    if (eq < 1) continue;
    const QString name = first.left(eq).trimmed();
    const QString value = first.mid(eq + 1).trimmed();
    // Such characters would garble the line that header joins, so the whole cookie is dropped.
    if (QString(name + value).contains(forbidden)) continue;
    QMap<QString, QString> attrs;
    for (qsizetype i = 1; i < parts.size(); ++i) {
      const QString& part = parts.at(i);
      const qsizetype aeq = part.indexOf(u'=');
      const QString key = (aeq < 0 ? part : part.left(aeq)).trimmed().toLower();
      attrs.insert(key, aeq < 0 ? QString() : part.mid(aeq + 1).trimmed());
    }
    if (attrs.contains(u"domain"_s)) {
      QString domain = attrs.value(u"domain"_s).toLower();
      if (domain.startsWith(u'.')) domain.remove(0, 1);
      const QString h = host.toLower();
      // The domain is only checked, not stored: host a.b.c with domain .b.c passes, yet the cookie
      // goes back to a.b.c alone.
      if (h != domain && !h.endsWith(u"."_s + domain)) continue;
    }
    QString path = attrs.value(u"path"_s);
    if (!path.startsWith(u'/')) {
      const QString requestPath = address.path();
      const qsizetype slash = requestPath.lastIndexOf(u'/');
      // Default path: "/x/y/z" gives "/x/y", while "/x" or an empty path gives "/".
      path = slash <= 0 ? u"/"_s : requestPath.left(slash);
    }
    std::optional<qint64> expires;
    bool maxAgeOk = false;
    const qint64 maxAge = attrs.value(u"max-age"_s).toLongLong(&maxAgeOk);
    if (attrs.contains(u"max-age"_s) && maxAgeOk) {
      // A readable max-age wins over expires. The clamp keeps the product from overflowing, and
      // zero or less gives a time not after now.
      expires = now + std::clamp<qint64>(maxAge, -1, kMaxAgeSeconds) * 1000;
    } else if (attrs.contains(u"expires"_s)) {
      if (const auto dt = parseHttpDate(attrs.value(u"expires"_s))) expires = dt->toMSecsSinceEpoch();
    }
    const bool secure = attrs.contains(u"secure"_s);
    if (secure && address.scheme().toLower() != u"https"_s) continue;
    // Removed before the expiry test, so a cookie sent as expired deletes the stored one.
    m_cookies.removeIf([&](const Cookie& c) { return c.host == host && c.name == name && c.path == path; });
    if (expires && *expires <= now) continue;
    // A replaced cookie moves to the end and counts as newest; beyond 100 the oldest go first.
    m_cookies.append(Cookie{host, path, name, value, secure, expires});
    while (m_cookies.size() > kMaxCookies) m_cookies.removeFirst();
  }
}

std::optional<QString> RecipeFetchSession::header(const QUrl& address) {
  const QString requestPath = address.path().isEmpty() ? u"/"_s : address.path();
  const qint64 now = Clock::current().nowMs();
  m_cookies.removeIf([&](const Cookie& c) { return c.expiresMs && *c.expiresMs <= now; });
  const bool https = address.scheme().toLower() == u"https"_s;
  QList<Cookie> matching;
  for (const Cookie& c : m_cookies) {
    if (c.host != address.host() || (c.secure && !https)) continue;
    // The added slash keeps path "/a" from matching "/ab".
    const QString prefix = c.path.endsWith(u'/') ? c.path : c.path + u"/"_s;
    if (requestPath != c.path && !requestPath.startsWith(prefix)) continue;
    matching.append(c);
  }
  if (matching.isEmpty()) return std::nullopt;
  // Longer paths come first; the stable sort leaves equal lengths in stored order.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
  QStringList pairs;
  for (const Cookie& c : matching) pairs.append(c.name + u"="_s + c.value);
  return pairs.join(u"; "_s);
}
