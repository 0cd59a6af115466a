#include "app/app_services.h"

#include "app/app.h"
#include "app/channels/cb_channel.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/navigator.h"
#include "app/navigation/stand_in_cook_file_pages.h"
#include "app/session/app_session_parts.h"
#include "app/theme/theme_model.h"
#include "app/window/desktop_window_manager.h"
#include "app/window/screen_awake_controller.h"

#include "base/file/app_file_manager.h"
#include "base/service/refresh_hub.h"
#include "controller/show_recipe_source.h"
#include "data/db/dao_factory.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/box_store.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "data/settings/no_sql_table_manager.h"
#include "data/settings/preference_file.h"

#include <QSet>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The finished marker: registered last, so its presence means every entry ran.
struct AppServicesCreated {};

template <typename T> void putNew(ServiceRegistry& registry) {
  if (!registry.isRegistered<T>()) registry.put<T>(std::make_shared<T>(), {}, true);
}

}  // namespace

QList<AppServices::Entry> AppServices::entries() {
  return {
      {u"AppFileManager"_s, {}, putNew<AppFileManager>},
      // Its file lives in the support folder, known only once start-up ran initPath, so the
      // file is read at the first look-up.
      {u"PreferenceFile"_s,
       {u"AppFileManager"_s},
       [](ServiceRegistry& registry) {
         if (registry.isRegistered<PreferenceFile>()) return;
         registry.lazyPut<PreferenceFile>(
             [] {
               auto file = std::make_shared<PreferenceFile>(PreferenceFile::defaultPath());
               file->load();
               return file;
             },
             {}, true);
       }},
      {u"BoxStore"_s, {u"AppFileManager"_s}, putNew<BoxStore>},
      {u"KVData"_s, {u"PreferenceFile"_s}, putNew<KVData>},
      {u"BaseKvDataData"_s, {u"BoxStore"_s}, putNew<BaseKvDataData>},
      {u"NoSqlData"_s, {u"BoxStore"_s, u"KVData"_s}, putNew<NoSqlData>},
      {u"UploadOkImageDao"_s, {u"BoxStore"_s, u"AppFileManager"_s}, putNew<UploadOkImageDao>},
      {u"DeletedRecipeDao"_s, {u"BoxStore"_s, u"AppFileManager"_s}, putNew<DeletedRecipeDao>},
      {u"DaoFactory"_s, {}, putNew<DaoFactory>},
      {u"ShowRecipeSource"_s,
       {u"DaoFactory"_s},
       [](ServiceRegistry& registry) {
         if (!registry.isRegistered<ShowRecipeSource>()) {
           registry.put<ShowRecipeSource>(std::make_shared<DaoShowRecipeSource>(), {}, true);
         }
       }},
      {u"RefreshHub"_s, {}, putNew<RefreshHub>},
      // Screens record analytics through it; it records nothing until analytics has started.
      {u"IAnalyticsRecorder"_s,
       {},
       [](ServiceRegistry& registry) {
         if (registry.isRegistered<IAnalyticsRecorder>()) return;
         registry.put<IAnalyticsRecorder>(std::make_shared<RuntimeAnalyticsRecorder>(), {}, true);
         registry.markForReplacement<IAnalyticsRecorder>();
       }},
      // Rebuilds both themes when "ThemeControllerTag" is refreshed; reads KVData at each
      // rebuild, so it may come before the preferences are loaded.
      {u"ThemeModel"_s,
       {u"KVData"_s, u"RefreshHub"_s},
       [](ServiceRegistry& registry) {
         if (registry.isRegistered<ThemeModel>()) return;
         auto model = registry.put<ThemeModel>(std::make_shared<ThemeModel>(), {}, true);
         QObject::connect(registry.find<RefreshHub>().get(), &RefreshHub::refreshed, model.get(),
                          &ThemeModel::refreshedWith);
       }},
      {u"Navigator"_s, {}, putNew<Navigator>},
      // What an opened recipe file holds is shown on pages of the navigator; tests give way
      // to pages of their own.
      {u"ICookFilePages"_s,
       {u"Navigator"_s},
       [](ServiceRegistry& registry) {
         if (registry.isRegistered<ICookFilePages>()) return;
         ICookFilePages::registerInstance(std::make_shared<StandInCookFilePages>());
         registry.markForReplacement<ICookFilePages>();  // tests put their own pages in its place
       }},
      {u"CBChannel"_s, {}, putNew<CBChannel>},
      {u"AppTranslation"_s, {}, putNew<AppTranslation>},
      // The title bar follows the theme in force.
      {u"DesktopWindowManager"_s,
       {u"ThemeModel"_s},
       [](ServiceRegistry& registry) {
         if (registry.isRegistered<DesktopWindowManager>()) return;
         auto manager = registry.put<DesktopWindowManager>(std::make_shared<DesktopWindowManager>(), {}, true);
         manager->followTheme(registry.find<ThemeModel>().get());
       }},
      {u"ScreenAwakeController"_s, {}, putNew<ScreenAwakeController>},
      // The data access objects reach the session's database through the App.
      {u"App"_s,
       {u"DaoFactory"_s},
       [](ServiceRegistry& registry) {
         if (registry.isRegistered<App>()) return;
         auto app = registry.put<App>(std::make_shared<App>(), {}, true);
         DaoFactory::instance().setHolder([app = std::weak_ptr<App>(app)]() -> MyDatabase* {
           const auto held = app.lock();
           return held ? held->database() : nullptr;
         });
       }},
      // The App's neighbours; tests put fakes in its place, so it gives way to a new one.
      {u"SessionParts"_s,
       {u"App"_s, u"RefreshHub"_s},
       [](ServiceRegistry& registry) {
         if (registry.isRegistered<SessionParts>()) return;
         registry.put<SessionParts>(std::make_shared<AppSessionParts>(), {}, true);
         registry.markForReplacement<SessionParts>();
       }},
  };
}

void AppServices::create(ServiceRegistry& registry) {
  createFrom(entries(), registry);
  putNew<AppServicesCreated>(registry);
}

void AppServices::createFrom(const QList<Entry>& list, ServiceRegistry& registry) {
  QSet<QString> done;
  for (const auto& entry : list) {
    for (const auto& need : entry.needs) {
      if (!done.contains(need)) {
        const QString message = entry.name + u" needs "_s + need + u", which is not created yet"_s;
        throw std::logic_error(message.toStdString());
      }
    }
    entry.create(registry);
    done.insert(entry.name);
  }
}

bool AppServices::isCreated(ServiceRegistry& registry) { return registry.isRegistered<AppServicesCreated>(); }
