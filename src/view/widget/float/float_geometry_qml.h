/*
 * Offers the placement arithmetic to QML as a singleton of static calls on plain numbers and
 * strings, so QML needs no C++ size or enum types.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QString>

// Pop-over and menu placement for QML.
class FloatGeometry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using QObject::QObject;
  // The bubble's top-left corner minus its anchor (alignment as FFloatAlignment's number).
  Q_INVOKABLE static QPointF areaOffset(int alignment, double width, double height);
  // Takes no menu width: it is derived from language.
  Q_INVOKABLE static QPointF menuLocation(double x, double y, int count, double windowWidth, double windowHeight,
                                          double topInset, const QString& language);
  // Here width and height are the menu's own, and the result is its top-left corner.
  Q_INVOKABLE static QPointF pointerMenuLocation(double x, double y, double width, double height,
                                                 double windowWidth, double windowHeight, double topInset);
  Q_INVOKABLE static double floatWidth(const QString& language);
  Q_INVOKABLE static QString itemLabel(const QString& label);
};
