/*
 * Passes plain numbers and strings from QML on to the float_geometry functions, packed into points
 * and sizes.
 */
#include "float_geometry_qml.h"

#include "float_geometry.h"

#include <algorithm>

QPointF FloatGeometry::areaOffset(int alignment, double width, double height) {
  // The clamp keeps the cast within the enumerators: -1 becomes topLeft and 20 becomes
  // rightBottom. Adding an alignment means raising the 11.
  return float_geometry::calculateAreaOffset(static_cast<FFloatAlignment>(std::clamp(alignment, 0, 11)),
                                             {width, height});
}

QPointF FloatGeometry::menuLocation(double x, double y, int count, double windowWidth, double windowHeight,
                                    double topInset, const QString& language) {
  // The width follows from the language here, so the placement reckons with the same width that
  // floatWidth reports to QML.
  return float_geometry::getFFloatPlanRecipeLocation({x, y}, count, {windowWidth, windowHeight}, topInset,
                                                     float_geometry::floatWidth(language));
}

QPointF FloatGeometry::pointerMenuLocation(double x, double y, double width, double height, double windowWidth,
                                           double windowHeight, double topInset) {
  return float_geometry::pointerMenuLocation({x, y}, {width, height}, {windowWidth, windowHeight}, topInset);
}

double FloatGeometry::floatWidth(const QString& language) { return float_geometry::floatWidth(language); }

QString FloatGeometry::itemLabel(const QString& label) { return float_geometry::itemLabel(label); }
