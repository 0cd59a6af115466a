#pragma once

#include "app/shell/main_shell_ports.h"
#include "base/service/refresh_hub.h"
#include "base/service/telemetry.h"
#include "controller/tag_controller.h"
#include "pager/main/main_pager_logic.h"
#include "app/ui/tag_look.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>

// The settings page: theme mode, text size, the editor and recipe-page defaults, the
// shopping-list choice of the signed-in user, the tag display and automatic sync. Each change
// is stored at once; theme and text size rebuild the window through "ThemeControllerTag".
class SetPagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The device's and the signed-in user's settings, and the navigator.
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(RefreshHub* refresh MEMBER m_refresh NOTIFY inputsChanged REQUIRED)
  // Where the page's view is recorded.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)
  // The main window's logic (theme colour and plan recipe size live on the plan tab); null
  // when the page was opened without it.
  Q_PROPERTY(MainPagerLogic* mainLogic MEMBER m_mainLogic NOTIFY inputsChanged)
  // The session's tags: open tag views lay out again when the sub-tag setting changes.
  Q_PROPERTY(TagController* tags MEMBER m_tags NOTIFY inputsChanged)
  // The tag views' look: told to read the two tag settings again after either is written.
  Q_PROPERTY(TagLook* tagLook MEMBER m_tagLook NOTIFY inputsChanged)

  // 0 system, 1 light, 2 dark.
  Q_PROPERTY(int appearance READ appearance WRITE setAppearance NOTIFY valuesChanged)
  Q_PROPERTY(QColor themeColor READ themeColor NOTIFY valuesChanged)
  Q_PROPERTY(bool systemTextScale READ systemTextScale WRITE setSystemTextScale NOTIFY valuesChanged)
  // 1 to 7.
  Q_PROPERTY(int textScaleIndex READ textScaleIndex WRITE setTextScaleIndex NOTIFY valuesChanged)
  Q_PROPERTY(bool foodTextMode READ foodTextMode WRITE setFoodTextMode NOTIFY valuesChanged)
  Q_PROPERTY(bool foodSingleColumn READ foodSingleColumn WRITE setFoodSingleColumn NOTIFY valuesChanged)
  Q_PROPERTY(bool stepTextMode READ stepTextMode WRITE setStepTextMode NOTIFY valuesChanged)
  Q_PROPERTY(bool tagRecipeCount READ tagRecipeCount WRITE setTagRecipeCount NOTIFY valuesChanged)
  Q_PROPERTY(bool tagGroupSingle READ tagGroupSingle WRITE setTagGroupSingle NOTIFY valuesChanged)
  Q_PROPERTY(bool autoSync READ autoSync WRITE setAutoSync NOTIFY valuesChanged)
  // 0 add to the pantry when the names match, 1 do not add.
  Q_PROPERTY(int todoDelType READ todoDelType WRITE setTodoDelType NOTIFY valuesChanged)

public:
  explicit SetPagerLogic(QObject* parent = nullptr);

  [[nodiscard]] int appearance() const;
  void setAppearance(int mode);
  [[nodiscard]] QColor themeColor() const;
  [[nodiscard]] bool systemTextScale() const;
  void setSystemTextScale(bool on);
  [[nodiscard]] int textScaleIndex() const;
  void setTextScaleIndex(int index);
  [[nodiscard]] bool foodTextMode() const;
  void setFoodTextMode(bool on);
  [[nodiscard]] bool foodSingleColumn() const;
  void setFoodSingleColumn(bool on);
  [[nodiscard]] bool stepTextMode() const;
  void setStepTextMode(bool on);
  [[nodiscard]] bool tagRecipeCount() const;
  void setTagRecipeCount(bool on);
  [[nodiscard]] bool tagGroupSingle() const;
  void setTagGroupSingle(bool on);
  [[nodiscard]] bool autoSync() const;
  void setAutoSync(bool on);
  [[nodiscard]] int todoDelType() const;
  void setTodoDelType(int type);

  // The page is shown: the analytics view of the settings surface.
  Q_INVOKABLE void recordViewed();
  // The rows that lead to the plan tab: the settings page closes first.
  Q_INVOKABLE void openThemeColor();
  Q_INVOKABLE void openPlanRecipeSize();
  Q_INVOKABLE void openLanguage();
  Q_INVOKABLE void openHomeCards();
  // The usage guide at a start position ("textEdit", "todoAddToInventoryTip").
  Q_INVOKABLE void openGuide(const QString& docType);

Q_SIGNALS:
  void inputsChanged();
  void valuesChanged();
  // The page should close (before the plan tab shows its picker).
  void closeRequested();

private:
  void rebuildTheme();

  QPointer<MainShellPorts> m_ports;
  QPointer<RefreshHub> m_refresh;
  QPointer<Telemetry> m_telemetry;
  QPointer<MainPagerLogic> m_mainLogic;
  QPointer<TagController> m_tags;
  QPointer<TagLook> m_tagLook;
};
