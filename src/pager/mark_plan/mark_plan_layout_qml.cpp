/*
 * Forwards each call from QML unchanged to the free function of the same name in mark_plan_layout,
 * so that C++ callers and QML bindings get the same numbers and a rule is changed in one place.
 */
#include "pager/mark_plan/mark_plan_layout_qml.h"

#include "pager/mark_plan/mark_plan_layout.h"

bool MarkPlanLayout::isWide(double windowWidth) { return mark_plan_layout::isWide(windowWidth); }
double MarkPlanLayout::leftInset(double windowWidth) { return mark_plan_layout::leftInset(windowWidth); }
double MarkPlanLayout::planColumnWidth(double windowWidth, double textScale) {
  return mark_plan_layout::planColumnWidth(windowWidth, textScale);
}
double MarkPlanLayout::drawWidth(double windowWidth) { return mark_plan_layout::drawWidth(windowWidth); }
double MarkPlanLayout::recipeListWidth(double windowWidth, double railWidth, double textScale) {
  return mark_plan_layout::recipeListWidth(windowWidth, railWidth, textScale);
}
