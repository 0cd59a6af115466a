#pragma once

#include "app/app.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/navigator.h"
#include "app/shell/main_shell_ports.h"
#include "app/startup/bootstrap.h"
#include "app/window/screen_awake_controller.h"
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
#include "pager/dev/dev_hub_ports.h"
#include "pager/login/account_ports.h"
#include "pager/my/info_ports.h"
#include "pager/output_test/rule_test_ports.h"
#include "view/image_pick/i_stored_image_picker.h"
#include "view/services/qml_services.h"

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

// Services reach QML as singletons: each line below names a service type for QML; the
// singleton is the instance the engine's maker handed over (QmlServices), owned by C++. A new
// one is one line: SAVORLARK_QML_SERVICE(Service, NameInQml), and a hand-over where the
// engines are made (handRootToQml, the page-test harness).
#define SAVORLARK_QML_SERVICE(Service, QmlName)                                                 \
  struct QmlName##ForQml {                                                                      \
    Q_GADGET                                                                                    \
    QML_FOREIGN(Service)                                                                        \
    QML_NAMED_ELEMENT(QmlName)                                                                  \
    QML_SINGLETON                                                                               \
  public:                                                                                       \
    static Service* create(QQmlEngine* engine, QJSEngine*) {                                    \
      return QmlServices::forSingleton<Service>(engine, #QmlName);                              \
    }                                                                                           \
  };

// Listen to `refreshed(id)` with Connections.
SAVORLARK_QML_SERVICE(RefreshHub, RefreshHub)
// Navigator.open("/webview", {...}), Navigator.pop(result), Navigator.back().
SAVORLARK_QML_SERVICE(Navigator, Navigator)
// The start-up stages' status (isReady, isFailed) and start() for "重试"; the host makes the
// controller and hands it over before the window loads.
SAVORLARK_QML_SERVICE(BootstrapController, Bootstrap)
// The window's picture picking: pickers of the views bind it (`picker: ImagePicker`); the
// host makes it over the program's file dialog.
SAVORLARK_QML_SERVICE(IStoredImagePicker, ImagePicker)
// Where pages open web addresses (`links: Links`).
SAVORLARK_QML_SERVICE(Links, Links)
// Where pages copy and read text (`clipboard: Clipboard`).
SAVORLARK_QML_SERVICE(Clipboard, Clipboard)
// Where pages share a file (`sharing: Sharing`).
SAVORLARK_QML_SERVICE(Sharing, Sharing)
// Where pages report failures (`telemetry: Telemetry`).
SAVORLARK_QML_SERVICE(Telemetry, Telemetry)
// Where pages ask for a sync after a change (`syncs: SyncRequests`).
SAVORLARK_QML_SERVICE(SyncRequests, SyncRequests)
// The time pages stamp on a change (`clock: Timekeeper`).
SAVORLARK_QML_SERVICE(Timekeeper, Timekeeper)
// What pages stamp on a record they create (`stamps: RecordStamps`).
SAVORLARK_QML_SERVICE(RecordStamps, RecordStamps)
// Where pages of an opened recipe file save its recipes (`saver: CookFileSaver`).
SAVORLARK_QML_SERVICE(CookFileSaver, CookFileSaver)
// The recipe page's and the editor's ports (`pagePorts: PagePorts`).
SAVORLARK_QML_SERVICE(PagePorts, PagePorts)
// The box settings: one-time tips, page state (`settings: NoSqlData`).
SAVORLARK_QML_SERVICE(NoSqlData, NoSqlData)
// The base settings: the privacy agreement times (`store: BaseKvData`).
SAVORLARK_QML_SERVICE(BaseKvDataData, BaseKvData)
// What the main window and the home page use of their neighbours; pages take it as a property.
SAVORLARK_QML_SERVICE(MainShellPorts, ShellPorts)
// The App's state (the language settings in force) and the text tables, for the language page.
SAVORLARK_QML_SERVICE(App, AppState)
SAVORLARK_QML_SERVICE(AppTranslation, Translation)
// Keeps the screen on while a page holds it (`screenAwake: ScreenAwake`).
SAVORLARK_QML_SERVICE(ScreenAwakeController, ScreenAwake)
// The account pages' server calls and tourist identity (`account: AccountPorts`).
SAVORLARK_QML_SERVICE(AccountPorts, AccountPorts)
// The information pages' release settings, browser, mail, share, cache and logs
// (`info: InfoPorts`).
SAVORLARK_QML_SERVICE(InfoPorts, InfoPorts)
// The broken-picture list of the session and its scan (`controller: ImageRepair`).
SAVORLARK_QML_SERVICE(ImageRepairController, ImageRepair)
// What the developer hub reads and switches (`ports: DevPorts`).
SAVORLARK_QML_SERVICE(DevHubPorts, DevPorts)
// The web importer's rule cache and test imports for the rule test page (`ports: RuleTestPorts`).
SAVORLARK_QML_SERVICE(RuleTestPorts, RuleTestPorts)
