/*
 * Lets QML call the layout functions through a singleton without state; nothing notifies, so a
 * binding is worked out again only when a value it passes in changes.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

// The plan tab's size rules for QML (mark_plan_layout).
class MarkPlanLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using QObject::QObject;
  Q_INVOKABLE static bool isWide(double windowWidth);
  Q_INVOKABLE static double leftInset(double windowWidth);
  Q_INVOKABLE static double planColumnWidth(double windowWidth, double textScale);
  Q_INVOKABLE static double drawWidth(double windowWidth);
  Q_INVOKABLE static double recipeListWidth(double windowWidth, double railWidth, double textScale);
};
