#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

class Navigator;

// The plan tab's ways to other screens through the navigator; nothing when there is none.
namespace plan_tab_routes {
// The recipe's detail page; nothing for an empty id.
void openRecipe(Navigator* navigator, const QString& recipeId);
// The pantry's pick page for the plan tab's filter; done when it closes.
QCoro::Task<void> pickFromPantry(Navigator* navigator);
// A screen that is not built yet: the coming-soon page, told which route it stands for.
void openComingSoon(Navigator* navigator, const QString& routeName, const QVariantMap& arguments = {});
}  // namespace plan_tab_routes
