/*
 * Makes the request signature and joins addresses, as pure functions without shared state.
 */
#include "data/net/net_util.h"

#include <QMessageAuthenticationCode>
#include <QStringList>

using namespace Qt::StringLiterals;

QString NetUtil::createV2Sign(const QMap<QString, QString>& entries, const QString& salt) {
  // QMap orders by QString's operator<, which compares UTF-16 code units.
  QStringList parts;
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) parts.append(it.key() + u'=' + it.value());
  const QString text = parts.join(u'&');
  const QString nonce = entries.value(u"uuid"_s, u"unknown"_s);
  // The uuid counts twice when present: in the signed text and in the key. Without one, "unknown"
  // enters only the key.
  const QByteArray key = nonce.toUtf8() + salt.toUtf8();
  const QByteArray mac = QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256);
  return QString::fromLatin1(mac.toBase64());
}

bool NetUtil::isAbsolute(const QString& path) {
  return path.startsWith(u"http:"_s, Qt::CaseInsensitive) || path.startsWith(u"https:"_s, Qt::CaseInsensitive);
}

QString NetUtil::joinUrl(const QString& base, const QString& path) {
  if (isAbsolute(path)) return path;
  QString joined = base + path;
  const qsizetype scheme = joined.indexOf(u":/"_s);
  const qsizetype from = scheme < 0 ? 0 : scheme + 2;
  QString head = joined.left(from);
  QString tail = joined.mid(from);
  // The scheme's own "//" stays: skip the one slash that follows ":/".
  if (tail.startsWith(u'/')) {
    head += u'/';
    tail.remove(0, 1);
  }
  while (tail.contains(u"//"_s)) tail.replace(u"//"_s, u"/"_s);
  return head + tail;
}
