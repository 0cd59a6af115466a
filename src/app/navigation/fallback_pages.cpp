#include "app/navigation/fallback_pages.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"

using namespace Qt::StringLiterals;

int FallbackPages::openLoading(std::function<QCoro::Task<void>()> onStart) {
  // The page's logic takes the work over (it becomes its parent).
  auto* work = new LoadingWork(std::move(onStart));
  // Until the page adopts it, the work object has no parent; if the replace throws, it must be
  // deleted here.
  try {
    return Navigator::instance()->replaceAll(AppPage::modulePage(u"pager/fallback/LoadingPager.qml"_s),
                                             {{u"work"_s, QVariant::fromValue<QObject*>(work)}});
  } catch (...) {
    delete work;
    throw;
  }
}

int FallbackPages::openForceUpdate() {
  Navigator::RouteOptions options;
  // back() then reports the press as handled but leaves the page.
  options.blocksBack = true;
  return Navigator::instance()->replaceAll(AppPage::modulePage(u"pager/fallback/FUpdatePager.qml"_s), {}, options);
}

QCoro::Task<QVariant> FallbackPages::openError(const QString& error, const QString& stackTrace) {
  return Navigator::instance()->push(AppPage::modulePage(u"pager/fallback/ErrorPage.qml"_s),
                                     {{u"errorText"_s, error}, {u"stackTrace"_s, stackTrace}});
}
