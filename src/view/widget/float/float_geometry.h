#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

// Where a pop-over bubble lies relative to its anchor point.
enum class FFloatAlignment {
  topLeft,
  topCenter,
  topRight,
  bottomLeft,
  bottomCenter,
  bottomRight,
  leftTop,
  leftCenter,
  leftBottom,
  rightTop,
  rightCenter,
  rightBottom
};

// Placement of pop-over bubbles and of the long-press menus built on them.
namespace float_geometry {

// The bubble's top-left corner minus the anchor point, for content of the given size.
QPointF calculateAreaOffset(FFloatAlignment alignment, const QSizeF& content);

// Menu width: 140 for the Chinese UI languages, else 180.
double floatWidth(const QString& language);
// The anchor of a menu of count items opened at position, in a window of the given size with
// the given top safe-area inset.
QPointF getFFloatPlanRecipeLocation(const QPointF& position, int count, const QSizeF& window, double topInset,
                                    double floatWidth);
// The top-left corner of a menu of the given size opened by the pointer at position: the
// menu opens right of and below the pointer, on the other side where it would leave the
// window, and stays 8 inside its edges (and below the top inset).
QPointF pointerMenuLocation(const QPointF& position, const QSizeF& menu, const QSizeF& window, double topInset);
// A label of one or two characters gets four spaces, so short items are not tiny targets.
QString itemLabel(const QString& label);

}  // namespace float_geometry
