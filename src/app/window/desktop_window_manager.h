#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <optional>

class BinaryMessenger;
class QScreen;
class ThemeModel;
class QWindow;

// Where a window saved at some bounds goes on the screens there are now.
namespace WindowPlacement {
// Each screen's work area, the primary screen first, empty ones dropped.
QList<QRect> visibleScreenRects(const QList<QScreen*>& screens, const QScreen* primary);
// The saved bounds fitted to the best screen: the one it overlaps most (the first on a
// tie; the first when it overlaps none); the size only shrinks; the position stays
// (clamped) when at least 200 by 120 of it was on that screen, else the window is centred.
QRect restoredBounds(const QSize& size, const QPoint& position, const QList<QRect>& screens);
// A first start's bounds: the default size shrunk to the first screen and centred on it.
QRect firstStartBounds(const QSize& size, const QList<QRect>& screens);
}  // namespace WindowPlacement

// The program's top-level window: puts it back where the user left it at its first show,
// keeps its bounds for the next start (once they have been still for 500 ms, and at close),
// fits a first start's default size to the screen, and keeps the title bar in the theme's colours.
class DesktopWindowManager : public QObject {
  Q_OBJECT
public:
  explicit DesktopWindowManager(QObject* parent = nullptr);
  static std::shared_ptr<DesktopWindowManager> instance();

  // The host hands over the window and the channel to itself.
  void setWindow(QWindow* window);
  void setMessenger(BinaryMessenger* messenger);
  // Keeps the title bar in the colours of the model's theme in force: sent once the host's
  // channel is there, then at every change of the theme.
  void followTheme(ThemeModel* model);

  // Reads the saved bounds and schedules the placement for the window's first show;
  // returns before it is done.
  QCoro::Task<void> initWindow();
  // Title bar colours to the host ("setTitleBarColors"); failures are logged and dropped.
  QCoro::Task<void> applyNativeTitleBar(std::optional<bool> dark = std::nullopt,
                                        std::optional<QColor> titleBarColor = std::nullopt,
                                        std::optional<QColor> titleBarTextColor = std::nullopt,
                                        std::optional<QColor> titleBarBorderColor = std::nullopt);
  // The theme in force: sends the title bar colours when they differ from the last sent.
  Q_INVOKABLE void themeChanged(bool dark, const QColor& surface, const QColor& onSurface,
                                const QColor& outlineVariant);

  // False where the window system owns window positions (Wayland): they are neither read
  // nor set there.
  [[nodiscard]] static bool canPlaceWindows();
  // Tests switch placement on for a platform that does not allow it.
  void setCanPlace(bool can) { m_canPlace = can; }

Q_SIGNALS:
  void placed(const QRect& bounds);

private:
  void schedulePlacement();
  void place();
  void scheduleSave();
  QCoro::Task<void> saveBounds();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void syncTitleBar();

  QPointer<QWindow> m_window;
  QPointer<ThemeModel> m_theme;
  BinaryMessenger* m_messenger = nullptr;
  std::optional<QSizeF> m_savedSize;
  std::optional<QPointF> m_savedPosition;
  bool m_placementPending = false;
  bool m_placed = false;
  bool m_canPlace = canPlaceWindows();
  std::optional<size_t> m_titleBarFingerprint;
  QTimer m_saveTimer;
};
