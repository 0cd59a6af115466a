/*
 * Works out where bubbles and menus go, as plain arithmetic on points and sizes with no state.
 * Coordinates grow to the right and downwards.
 */
#include "float_geometry.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace float_geometry {

// The first word of an alignment is the side of the anchor, the second the edge that lines up with
// it: topLeft lies above with its left edge at the anchor, leftTop lies to the left with its top
// edge there.
QPointF calculateAreaOffset(FFloatAlignment alignment, const QSizeF& content) {
  const double w = content.width();
  const double h = content.height();
  switch (alignment) {
  case FFloatAlignment::topLeft: return {0, -h};
  case FFloatAlignment::topCenter: return {-w / 2, -h};
  case FFloatAlignment::topRight: return {-w, -h};
  case FFloatAlignment::bottomLeft: return {0, 0};
  case FFloatAlignment::bottomCenter: return {-w / 2, 0};
  case FFloatAlignment::bottomRight: return {-w, 0};
  case FFloatAlignment::leftTop: return {-w, 0};
  case FFloatAlignment::leftCenter: return {-w, -h / 2};
  case FFloatAlignment::leftBottom: return {-w, -h};
  case FFloatAlignment::rightTop: return {0, 0};
  case FFloatAlignment::rightCenter: return {0, -h / 2};
  case FFloatAlignment::rightBottom: return {0, -h};
  }
  return {};
}

double floatWidth(const QString& language) { return language == u"zhSC"_s || language == u"zhTC"_s ? 140 : 180; }

QPointF getFFloatPlanRecipeLocation(const QPointF& position, int count, const QSizeF& window, double topInset,
                                    double floatWidth) {
  const double height = window.height();
  // The margin for y at top and bottom. Height 800, inset 20 and 3 items give 120, so y stays
  // within 120 to 680; the cap at half the height keeps the two limits from crossing.
  double b = topInset + 10 + 30.0 * count;
  if (b > height / 2) b = height / 2;
  double y = position.y() - 20;
  if (y < b) {
    y = b;
  } else if (y > height - b) {
    y = height - b;
  }
  double x = position.x() - 110;
  if (x < 60) x = 60;
  if (x > window.width() - floatWidth) x = window.width() - floatWidth - 16;
  return {x, y};
}

QPointF pointerMenuLocation(const QPointF& position, const QSizeF& menu, const QSizeF& window, double topInset) {
  constexpr double kEdge = 8;
  const auto place = [](double at, double size, double low, double high) {
    // In a window 400 wide, a menu 120 wide at x 350 would pass 392, so it flips to 230. A menu
    // larger than the room is held at the low edge.
    double v = at + size > high ? at - size : at;
    return std::max(low, std::min(v, std::max(low, high - size)));
  };
  return {place(position.x(), menu.width(), kEdge, window.width() - kEdge),
          place(position.y(), menu.height(), topInset + kEdge, window.height() - kEdge)};
}

QString itemLabel(const QString& label) { return label.size() <= 2 ? label + u"    "_s : label; }

}  // namespace float_geometry
