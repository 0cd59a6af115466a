#include "recipe_web_importer/webengine/recipe_web_engine_view.h"

#include <QCoroSignal>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

namespace {

// The answer of one script run; the page may be gone before it arrives.
class ScriptAnswer : public QObject {
  Q_OBJECT
public:
  std::optional<QString> value;
  void set(const QVariant& v) {
    if (value) return;
    value = v.isValid() && !v.isNull() ? v.toString() : QString();
    Q_EMIT ready();
  }
Q_SIGNALS:
  void ready();
};

}  // namespace

RecipeWebEngineView::RecipeWebEngineView() : m_profile(std::make_unique<QWebEngineProfile>()) {
  m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  m_page = std::make_unique<QWebEnginePage>(m_profile.get());
  m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  m_page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  // A page without a view counts as hidden, and hidden pages run their timers late (a second
  // and more): the content their scripts write would come after the ready wait took the page.
  m_page->setVisible(true);
  connect(m_page.get(), &QWebEnginePage::loadingChanged, this, &RecipeWebEngineView::onLoadingChanged);
}

RecipeWebEngineView::~RecipeWebEngineView() {
  // The page must go before its profile.
  m_page.reset();
  m_profile.reset();
}

void RecipeWebEngineView::load(const QUrl& address, const QMap<QString, QString>& headers,
                               const std::optional<QString>& userAgent) {
  if (userAgent) m_profile->setHttpUserAgent(*userAgent);
  QWebEngineHttpRequest request(address);
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    request.setHeader(it.key().toLatin1(), it.value().toLatin1());
  m_page->load(request);
}

void RecipeWebEngineView::onLoadingChanged(const QWebEngineLoadingInfo& info) {
  // loadingChanged reports the main frame only; other schemes (data:, about:) are ignored.
  if (!recipeIsMainDocumentRequest(true, info.url().scheme())) return;
  if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
      Q_EMIT mainDocumentHttpError(info.errorCode());
    } else {
      Q_EMIT mainDocumentLoadError(info.errorString());
    }
  } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
    Q_EMIT loadFinished();
  }
}

QCoro::Task<QString> RecipeWebEngineView::evaluate(QString script) {
  auto answer = std::make_shared<ScriptAnswer>();
  m_page->runJavaScript(script, 0, [answer](const QVariant& v) { answer->set(v); });
  if (!answer->value) {
    auto wait = qCoro(answer.get(), &ScriptAnswer::ready);
    co_await std::move(wait);
  }
  co_return *answer->value;
}

RecipeHeadlessViewFactory recipeWebEngineViewFactory() {
  return []() -> std::unique_ptr<IRecipeHeadlessView> { return std::make_unique<RecipeWebEngineView>(); };
}

#include "recipe_web_engine_view.moc"
