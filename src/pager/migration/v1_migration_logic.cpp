#include "pager/migration/v1_migration_logic.h"

#include "base/file/app_file_manager.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"
#include "functionality/share/i_share_ui.h"
#include "recipe_db_v1_to_v2/support_exports.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

QString V1MigrationSetup::v1Root() { return AppFileManager::instance().platformDocumentsPath(); }

namespace {
std::shared_ptr<V1MigrationSetup> setup() {
  if (V1MigrationSetup::isRegistered()) return V1MigrationSetup::instance();
  return std::make_shared<V1MigrationSetup>();
}
}  // namespace

V1MigrationLogic::V1MigrationLogic(QObject* parent) : QObject(parent) {
  const auto s = setup();
  m_driver = std::make_unique<V1MigrationDriver>(s->v1Root(), s->hooks());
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
  return u"init"_s;
}

QString V1MigrationLogic::errorText() const {
  return m_driver->errorText().isEmpty() ? u"未知错误"_s : m_driver->errorText();
}

void V1MigrationLogic::begin() { runDetached(m_driver->init()); }

void V1MigrationLogic::run() { runDetached(m_driver->migration()); }

void V1MigrationLogic::start() {
  if (m_driver->needsConfirmation()) {
    m_confirmVisible = true;
    Q_EMIT changed();
    return;
  }
  run();
}

void V1MigrationLogic::confirm() {
  cancelConfirm();
  run();
}

void V1MigrationLogic::cancelConfirm() {
  m_confirmVisible = false;
  Q_EMIT changed();
}

void V1MigrationLogic::retry() { run(); }

void V1MigrationLogic::skip() { m_driver->skip(); }

void V1MigrationLogic::copyErrorText() {
  // The text as stored: an empty error copies the empty text.
  const QString text = m_driver->errorText();
  if (IShareUi::isRegistered()) {
    IShareUi::instance()->setClipboardText(text);
    IShareUi::instance()->showSnackBar(qtTrId("已复制到粘贴板"), 2.0, 0);
  } else if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(text);
  }
}

MigrationRecoverLogic::MigrationRecoverLogic(QObject* parent) : QObject(parent) {
  std::optional<v1::User> user;
  try {
    user = v1::User::fromJsonText(KVData::instance().getV1UserText());
  } catch (const std::exception&) {
    user.reset();
  }
  m_uidText = u"用户uid:"_s + (user && user->uid ? *user->uid : u"0"_s);
}

void MigrationRecoverLogic::markDone() { KVData::instance().setV1MigrationOk(true); }

void MigrationRecoverLogic::shareV1Data() { runDetached(SupportExports::shareV1File(QPointer<QObject>(this))); }

void MigrationRecoverLogic::shareAllData() { runDetached(SupportExports::shareAllFile(QPointer<QObject>(this))); }
