#include "pager/mark_plan/mark_plan_page_logic.h"

#include "pager/main/page_logic_registration.h"

MarkPlanPageLogic::MarkPlanPageLogic(QObject* parent) : QObject(parent) { PageLogicRegistration::add(this); }

MarkPlanPageLogic::~MarkPlanPageLogic() { PageLogicRegistration::remove(this); }

MarkPlanPageLogic* MarkPlanPageLogic::registered() { return PageLogicRegistration::find<MarkPlanPageLogic>().get(); }

void MarkPlanPageLogic::setShowTheme(bool show) {
  if (m_showTheme == show) return;
  m_showTheme = show;
  Q_EMIT showThemeChanged();
}
