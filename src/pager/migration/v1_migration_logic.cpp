/*
 * Backs two pages around the move of version-1 data. V1MigrationLogic keeps a V1MigrationDriver,
 * translates its state for the page and passes its signals on; the driver is replaced whenever
 * other ports arrive. Starting may first raise a confirmation flag, and the run itself is a
 * detached task. MigrationRecoverLogic is independent of the driver: it shows the stored uid, sets
 * the done flag and starts two exports.
 */
#include "pager/migration/v1_migration_logic.h"

#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"
#include "functionality/share/i_share_ui.h"
#include "recipe_db_v1_to_v2/support_exports.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

// Until it has its ports the page shows a run over no folder, which never starts.
V1MigrationLogic::V1MigrationLogic(QObject* parent) : QObject(parent) { makeDriver({}, {}); }

V1MigrationLogic::V1MigrationLogic(MainShellPorts* ports, QObject* parent) : QObject(parent) { setPorts(ports); }

void V1MigrationLogic::setPorts(MainShellPorts* ports) {
  // The driver check matters for the constructor taking ports: given null, m_ports already equals
  // it, and returning early would leave no driver, which the getters dereference without a check.
  if (m_ports == ports && m_driver) return;
  m_ports = ports;
  if (ports)
    makeDriver(ports->v1Root(), ports->v1MigrationPorts());
  else
    makeDriver({}, {});
  Q_EMIT changed();
}

void V1MigrationLogic::makeDriver(QString v1Root, V1MigrationPorts hooks) {
  // Assigning destroys the previous driver and its connections with it, so the signals have to be
  // connected anew for each driver.
  m_driver = std::make_unique<V1MigrationDriver>(std::move(v1Root), std::move(hooks));
  connect(m_driver.get(), &V1MigrationDriver::changed, this, &V1MigrationLogic::changed);
  connect(m_driver.get(), &V1MigrationDriver::closeRequested, this, &V1MigrationLogic::closeRequested);
}

QString V1MigrationLogic::state() const {
  switch (m_driver->state()) {
  case MigrationPagerType::init: return u"init"_s;
  case MigrationPagerType::error: return u"error"_s;
  case MigrationPagerType::prepare: return u"prepare"_s;
  case MigrationPagerType::migrating: return u"migrating"_s;
  }
  // Reached only by a value outside the enumerators; the page then gets a state it knows.
  return u"init"_s;
}

QString V1MigrationLogic::errorText() const {
  // The fallback is for display only: copyErrorText reads the driver's text directly and never
  // copies this phrase.
  return m_driver->errorText().isEmpty() ? u"未知错误"_s : m_driver->errorText();
}

void V1MigrationLogic::begin() {
  if (m_ports) runDetached(m_driver->init());
}

void V1MigrationLogic::run() {
  if (m_ports) runDetached(m_driver->migration());
}

void V1MigrationLogic::start() {
  // When confirmation is needed nothing runs yet: the flag makes the page show the question, and
  // the run follows from confirm(), or not at all after cancelConfirm().
  if (m_driver->needsConfirmation()) {
    m_confirmVisible = true;
    Q_EMIT changed();
    return;
  }
  run();
}

void V1MigrationLogic::confirm() {
  // Lowers the flag and notifies before the run starts, so the question is gone by the time the
  // state changes.
  cancelConfirm();
  run();
}

void V1MigrationLogic::cancelConfirm() {
  m_confirmVisible = false;
  Q_EMIT changed();
}

// Goes straight to the run, without asking for confirmation again.
void V1MigrationLogic::retry() { run(); }

void V1MigrationLogic::skip() { m_driver->skip(); }

void V1MigrationLogic::copyErrorText() {
  // The text as stored: an empty error copies the empty text.
  const QString text = m_driver->errorText();
  // The screen's own clipboard and its notice come first. Without ports or a share screen the text
  // goes to the application clipboard, with no notice.
  if (IShareUi* screen = m_ports ? m_ports->shareUi() : nullptr) {
    screen->setClipboardText(text);
    screen->showSnackBar(qtTrId("已复制到粘贴板"), 2.0, 0);
  } else if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(text);
  }
}

MigrationRecoverLogic::MigrationRecoverLogic(QObject* parent) : QObject(parent) {}

MigrationRecoverLogic::MigrationRecoverLogic(MainShellPorts* ports, QObject* parent) : QObject(parent) {
  setPorts(ports);
}

void MigrationRecoverLogic::setPorts(MainShellPorts* ports) {
  // There is no early return for equal ports, so setting the same ones again rereads the stored
  // account.
  m_ports = ports;
  std::optional<v1::User> user;
  try {
    // An account text that cannot be parsed must not stop the recovery page: the exception is
    // swallowed and the uid falls back below.
    if (ports) user = v1::User::fromJsonText(ports->settings().getV1UserText());
  } catch (const std::exception&) {
    user.reset();
  }
  // A stored uid of 123 shows as "用户uid:123". Missing ports, an unreadable account and an account
  // without a uid all show "用户uid:0".
  m_uidText = u"用户uid:"_s + (user && user->uid ? *user->uid : u"0"_s);
  Q_EMIT changed();
}

void MigrationRecoverLogic::markDone() {
  if (m_ports) m_ports->settings().setV1MigrationOk(true);
}

// The guarded pointer lets the export notice that this page is gone. Neither export here needs the
// ports.
void MigrationRecoverLogic::shareV1Data() { runDetached(SupportExports::shareV1File(QPointer<QObject>(this))); }

void MigrationRecoverLogic::shareAllData() { runDetached(SupportExports::shareAllFile(QPointer<QObject>(this))); }
