/*
 * Both openers leave their recipe arguments unused and push the same placeholder page, told apart
 * by route name alone; each finishes when the awaited route does.
 */
#include "app/navigation/stand_in_cook_file_pages.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"

using namespace Qt::StringLiterals;

namespace {
QCoro::Task<void> openStandIn(const QString& routeName) {
  auto route = Navigator::instance()->push(AppPage::comingSoonPage(), {{u"routeName"_s, routeName}});
  co_await std::move(route);
}
}  // namespace

QCoro::Task<void> StandInCookFilePages::openSingleCookFile(RecipeInfo, QString, QString) {
  auto open = openStandIn(kSingleRoute);
  co_await std::move(open);
}

QCoro::Task<void> StandInCookFilePages::openCookFileList(QList<RecipeFileInfoV1>, QString) {
  auto open = openStandIn(kListRoute);
  co_await std::move(open);
}
