/*
 * Creates the window's UI services over the composition root and hands them, together with the
 * root's own, to a QML engine. The constructor also connects the root to this window's dialog kit:
 * the image repair controller gets its question and page opener, and a full disk raises a snack
 * bar. The engine receives raw pointers, so ownership stays with the root and UiServices, and both
 * must live as long as the QML that uses them.
 */
#include "app/ui/qml_root.h"

#include "app/app.h"
#include "app/app_services.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/navigator.h"
#include "app/shell/main_shell_ports.h"
#include "app/theme/theme_model.h"
#include "app/ui/dev_hub_program_ports.h"
#include "app/ui/rule_test_program_ports.h"
#include "app/window/screen_awake_controller.h"
#include "base/file/storage_alerts.h"
#include "base/service/refresh_hub.h"
#include "base/service/telemetry.h"
#include "base/time/timekeeper.h"
#include "data/info/record_stamps.h"
#include "functionality/share/cook_file_saver.h"
#include "view/services/page_ports.h"
#include "base/util/links.h"
#include "base/util/clipboard.h"
#include "app/session/sharing.h"
#include "controller/sync_requests.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/no_sql_data.h"
#include "functionality/image/image_repair.h"
#include "pager/login/account_ports.h"
#include "app/ui/info_program_ports.h"
#include "view/kit/button_enter_keys.h"
#include "view/kit/dialog_kit.h"
#include "view/services/qml_services.h"

#include <QElapsedTimer>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
QCoro::Task<bool> askToRepair(QPointer<DialogKit> kit, int count) {
  // No kit means no question, which counts as a refusal.
  if (!kit) co_return false;
  // Each button closes the dialog with its own bool, which becomes the answer awaited below. The
  // kit is tested again inside because it may be gone by the time a button is pressed.
  QList<DialogKit::Action> actions{
      {qtTrId("imageRepair_later"), false, false, [kit] { if (kit) kit->closeDialogWith(false); }},
      {qtTrId("imageRepair_open"), true, false, [kit] { if (kit) kit->closeDialogWith(true); }},
  };
  auto shown = kit->showMyDialogTask(qtTrId("imageRepair_title"),
                                     AppTranslation::fillNamed(qtTrId("imageRepair_manual"), {{u"count"_s, count}}), actions);
  const QVariant answer = co_await std::move(shown);
  // Only a real bool counts as consent. The type is checked first because toBool() also converts
  // other values: a text such as "yes" would turn into true.
  co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

// Finishes when the navigator's push task does, or at once if the navigator is gone.
QCoro::Task<void> openRepairPage(QPointer<Navigator> navigator) {
  if (!navigator) co_return;
  auto page = navigator->pushNamed(u"/image_repair"_s);
  co_await std::move(page);
}
}  // namespace

// Members are built in the order the header declares them, whatever the order here. Telemetry has
// to stay declared before dialogs, which takes its pointer; destruction runs in reverse, so the
// kit goes first.
UiServices::UiServices(const AppServices& root)
    : telemetry(std::make_unique<Telemetry>(root.analytics)),
      dialogs(std::make_unique<DialogKit>(root.theme.get(), telemetry.get())),
      links(std::make_unique<Links>()),
      clipboard(std::make_unique<Clipboard>()),
      sharing(std::make_unique<Sharing>()),
      syncs(std::make_unique<SyncRequests>()),
      clock(std::make_unique<Timekeeper>()),
      stamps(std::make_unique<RecordStamps>()),
      cookFileSaver(std::make_unique<CookFileSaver>()),
      pagePorts(std::make_unique<PagePorts>()),
      account(std::make_unique<ProgramAccountPorts>(*root.apis, *root.oauth)),
      info(std::make_unique<ProgramInfoPorts>(root)),
      devPorts(std::make_unique<ProgramDevHubPorts>(root)),
      ruleTest(std::make_unique<ProgramRuleTestPorts>(root)),
      m_imageRepair(root.imageRepair) {
  // The question after a manual sync that stopped on broken pictures, on this window's kit.
  QPointer<DialogKit> kit = dialogs.get();
  QPointer<Navigator> navigator = root.navigator.get();
  ImageRepairController::PromptUi prompt;
  // The question needs a living kit with a host to show it in, and an attached navigator to open
  // the page if the answer is yes.
  prompt.canShow = [kit, navigator] { return kit && kit->dialogHost() && navigator && navigator->isAttached(); };
  // Plain lambdas handing out tasks: a coroutine lambda's captures die with the lambda.
  prompt.ask = [kit](int count) { return askToRepair(kit, count); };
  prompt.openPage = [navigator] { return openRepairPage(navigator); };
  if (m_imageRepair) m_imageRepair->setPromptUi(std::move(prompt));
  // A full disk fails every write that follows: the user hears it once every few seconds.
  if (root.storageAlerts) {
    // Shared, because a lambda that is not mutable could not restart a timer it held by value.
    auto lastShown = std::make_shared<QElapsedTimer>();
    // With the kit as the context object, the connection ends when the kit is destroyed.
    QObject::connect(root.storageAlerts.get(), &StorageAlerts::diskFull, dialogs.get(), [kit, lastShown] {
      // The timer is invalid until the first message, so that one is shown. After it, a signal at
      // 3000 ms is dropped and one at 9000 ms is shown. Dropped signals do not restart the timer,
      // so steady failures cannot silence the message for good.
      if (!kit || (lastShown->isValid() && lastShown->elapsed() < 8000)) return;
      lastShown->start();
      kit->showSnackBar(qtTrId("磁盘空间已满，未能保存。请释放空间后重试"),
                        {{u"snackBarColor"_s, static_cast<int>(SnackBarColor::error)}});
    });
  }
}

UiServices::~UiServices() {
  // The controller is shared with the root and can outlive this window, so its prompts are emptied
  // before the kit they point to is destroyed.
  if (m_imageRepair) m_imageRepair->setPromptUi({});
}

// The template argument is the type a service is looked up by, so the program's ports are handed
// under their base types, such as AccountPorts, not under their own classes.
void handRootToQml(QQmlEngine& engine, const AppServices& root, const UiServices& ui) {
  QmlServices& services = QmlServices::of(engine);
  services.hand<RefreshHub>(root.refreshHub.get());
  services.hand<Navigator>(root.navigator.get());
  services.hand<ThemeModel>(root.theme.get());
  services.hand<NoSqlData>(root.noSqlData.get());
  services.hand<BaseKvDataData>(root.baseKvData.get());
  services.hand<DialogKit>(ui.dialogs.get());
  services.hand<Links>(ui.links.get());
  services.hand<Telemetry>(ui.telemetry.get());
  services.hand<Clipboard>(ui.clipboard.get());
  services.hand<Sharing>(ui.sharing.get());
  services.hand<SyncRequests>(ui.syncs.get());
  services.hand<Timekeeper>(ui.clock.get());
  // ProgramPageSide::editor() fetches these stamps from the page's engine by this same type;
  // without them it passes on null.
  services.hand<RecordStamps>(ui.stamps.get());
  services.hand<CookFileSaver>(ui.cookFileSaver.get());
  services.hand<PagePorts>(ui.pagePorts.get());
  services.hand<MainShellPorts>(root.shellPorts.get());
  services.hand<App>(root.app.get());
  services.hand<AppTranslation>(root.translation.get());
  services.hand<ScreenAwakeController>(root.screenAwake.get());
  services.hand<AccountPorts>(ui.account.get());
  services.hand<InfoPorts>(ui.info.get());
  services.hand<ImageRepairController>(root.imageRepair.get());
  services.hand<DevHubPorts>(ui.devPorts.get());
  services.hand<RuleTestPorts>(ui.ruleTest.get());
  // This acts on the application object, not on the engine, and is skipped when there is none.
  if (QCoreApplication* app = QCoreApplication::instance()) button_enter_keys::installOn(*app);
}
