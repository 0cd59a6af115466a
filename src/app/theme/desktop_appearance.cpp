/*
 * Follows the desktop's colour preference over the D-Bus session bus. start() subscribes to
 * changes first and then sends one asynchronous read; both answers pass through isDarkValue into
 * setDark, which holds the state and emits the signal.
 */
#include "app/theme/desktop_appearance.h"

#include "base/service/i_logger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.Settings"_s;
const QString kNamespace = u"org.freedesktop.appearance"_s;
const QString kKey = u"color-scheme"_s;
}  // namespace

DesktopAppearance::DesktopAppearance(QObject* parent) : QObject(parent) {}

bool DesktopAppearance::isDarkValue(const QVariant& value) {
  QVariant v = value;
  // Peels one wrapper per pass and stops at the first plain value; the bound keeps deeper nesting
  // from being followed, and what is left then counts as light.
  for (int depth = 0; depth < 3; ++depth) {
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
      v = v.value<QDBusVariant>().variant();
    else if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
      QDBusVariant inner;
      v.value<QDBusArgument>() >> inner;
      v = inner.variant();
    } else
      break;
  }
  const int id = v.metaType().id();
  // toUInt() would also convert a string "1" or a true bool, so other types are turned away first.
  if (id != QMetaType::UInt && id != QMetaType::Int) return false;
  return v.toUInt() == 1;
}

void DesktopAppearance::start() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // D-Bus matches the slot's parameters by type name: an unregistered QDBusVariant makes the
  // connection fail without a word, and only the first read would ever count.
  qRegisterMetaType<QDBusVariant>();
  // Subscribing before the read leaves no gap in which a change could be missed. If it fails, the
  // read below still gives the starting value.
  if (!bus.connect(kService, kPath, kInterface, u"SettingChanged"_s, this,
                   SLOT(onSettingChanged(QString, QString, QDBusVariant)))) {
    ILogger::ifRegistered([](ILogger& log) { log.warning(u"desktop_appearance_change_not_followed"_s); });
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Read"_s);
  call << kNamespace << kKey;
  // Gives up after 2000 ms. As a child of this object the watcher dies with it, so the lambda
  // cannot run on a destroyed object.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QVariant> reply = *w;
    if (reply.isError()) return;  // no portal: keep light
    setDark(isDarkValue(reply.value()));
  });
}

void DesktopAppearance::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
  if (ns == kNamespace && key == kKey) setDark(isDarkValue(value.variant()));
}

void DesktopAppearance::setDark(bool dark) {
  // m_dark starts false, so a first answer of light emits nothing. The field is set before the
  // signal so that isDark() already agrees in the slots.
  if (dark == m_dark) return;
  m_dark = dark;
  Q_EMIT darkChanged(dark);
}
