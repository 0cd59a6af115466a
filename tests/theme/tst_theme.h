#pragma once

#include <QObject>

// Colour schemes, palettes, metrics, icon geometry and the desktop's dark-mode value.
class TestTheme : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void defaultLightSchemeIsExact();
  void defaultDarkIsSeededFromGreen();
  void seededRolesSitAtTheirTones_data();
  void seededRolesSitAtTheirTones();
  void tone95PrimaryContainerOnlyInLight();
  void defaultColourReturnsToDefaultSchemes();
  void swatch_data();
  void swatch();
  void widthTests_data();
  void widthTests();
  void insetMetrics();
  void iconSizes_data();
  void iconSizes();
  void tabIndicatorGeometry();
  void everyIconTheScreensNameHasAPicture();
  void portalValue_data();
  void portalValue();
  void modelFollowsSettingsAndDesktop();
};

// Named colours and button styles by their state rules.
class TestNamedStyles : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void surfacesInDefaultAndSeeded();
  void stateRules_data();
  void stateRules();
  void appColours();
  void buttonGeometry();
};
