// The page-view module: ScriptPage over Qt WebEngine. Built as a module of its own so that only
// a page that needs its scripts run brings Chromium into the process.

#include "script_page.h"

#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

// Qt WebEngine's own set-up (what its Quick module's initialize() runs): the shared OpenGL context
// its pages need. The program's main asks Qt for one before its application object
// (web_engine_process::prepare), and then this keeps it; a host that did not gets one here, or
// the first page dereferences a null context.
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace {

class WebEngineScriptPage : public ScriptPage {
public:
  explicit WebEngineScriptPage(std::function<void(const ScriptPageLoad&)> loadEnded)
      : m_profile(std::make_unique<QWebEngineProfile>()) {
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_page = std::make_unique<QWebEnginePage>(m_profile.get());
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    m_page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    // A page without a view counts as hidden, and hidden pages run their timers late (a second
    // and more): the content their scripts write would come after the ready wait took the page.
    m_page->setVisible(true);
    QObject::connect(m_page.get(), &QWebEnginePage::loadingChanged, m_page.get(),
                     [loadEnded = std::move(loadEnded)](const QWebEngineLoadingInfo& info) {
                       ScriptPageLoad load;
                       load.url = info.url();
                       if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
                         const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
                         load.status = http ? ScriptPageLoad::Status::httpError : ScriptPageLoad::Status::failed;
                         load.httpStatus = http ? info.errorCode() : 0;
                         load.error = info.errorString();
                       } else if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) {
                         return;  // started or stopped: nothing ended
                       }
                       loadEnded(load);
                     });
  }

  ~WebEngineScriptPage() override {
    // The page must go before its profile.
    m_page.reset();
    m_profile.reset();
  }

  void load(const QUrl& address, const QMap<QString, QString>& headers,
            const std::optional<QString>& userAgent) override {
    if (userAgent) m_profile->setHttpUserAgent(*userAgent);
    QWebEngineHttpRequest request(address);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
      request.setHeader(it.key().toLatin1(), it.value().toLatin1());
    m_page->load(request);
  }

  void runScript(const QString& script, std::function<void(const QVariant&)> done) override {
    m_page->runJavaScript(script, 0, std::move(done));
  }

private:
  std::unique_ptr<QWebEngineProfile> m_profile;
  std::unique_ptr<QWebEnginePage> m_page;
};

}  // namespace

// The module's root object, made by the plug-in loader.
class WebEngineScriptPageMaker : public QObject, public ScriptPageMaker {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID SAVORLARK_SCRIPT_PAGE_MAKER_IID)
  Q_INTERFACES(ScriptPageMaker)
public:
  // Made by the loader on the main thread, before any page.
  WebEngineScriptPageMaker() { QtWebEngineCore::initialize(); }

  std::unique_ptr<ScriptPage> makePage(std::function<void(const ScriptPageLoad&)> loadEnded) override {
    return std::make_unique<WebEngineScriptPage>(std::move(loadEnded));
  }
};

#include "web_engine_script_page.moc"
