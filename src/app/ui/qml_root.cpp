#include "app/ui/qml_root.h"

#include "app/app.h"
#include "app/app_services.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/navigator.h"
#include "app/shell/main_shell_ports.h"
#include "app/theme/theme_model.h"
#include "app/window/screen_awake_controller.h"
#include "base/service/refresh_hub.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/no_sql_data.h"
#include "pager/login/account_ports.h"
#include "pager/my/program_info_ports.h"
#include "view/kit/dialog_kit.h"
#include "view/services/qml_services.h"

UiServices::UiServices(const AppServices& root)
    : dialogs(std::make_unique<DialogKit>(root.theme.get())),
      account(std::make_unique<ProgramAccountPorts>(*root.apis, *root.oauth, root.analytics)),
      info(std::make_unique<ProgramInfoPorts>(root)) {}

UiServices::~UiServices() = default;

void handRootToQml(QQmlEngine& engine, const AppServices& root, const UiServices& ui) {
  QmlServices& services = QmlServices::of(engine);
  services.hand<RefreshHub>(root.refreshHub.get());
  services.hand<Navigator>(root.navigator.get());
  services.hand<ThemeModel>(root.theme.get());
  services.hand<NoSqlData>(root.noSqlData.get());
  services.hand<BaseKvDataData>(root.baseKvData.get());
  services.hand<DialogKit>(ui.dialogs.get());
  services.hand<MainShellPorts>(root.shellPorts.get());
  services.hand<App>(root.app.get());
  services.hand<AppTranslation>(root.translation.get());
  services.hand<ScreenAwakeController>(root.screenAwake.get());
  services.hand<AccountPorts>(ui.account.get());
  services.hand<InfoPorts>(ui.info.get());
}
