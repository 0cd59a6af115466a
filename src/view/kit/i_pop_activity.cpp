/*
 * Awaits the sheet built from a subclass's view and properties, discarding its result.
 */
#include "view/kit/i_pop_activity.h"

#include "view/kit/dialog_kit.h"

QCoro::Task<void> IPopActivity::show(DialogKit& kit) const {
  auto shown = kit.showCupBottomSheetTask(view(), properties());
  co_await std::move(shown);
}
