/*
 * Brings the main window back to its saved size and position, saves later changes, and gives the
 * native title bar the theme's colours. initWindow() reads the saved bounds and place() applies
 * them once the window is exposed; only after that do moves and resizes start the save timer. The
 * title bar takes a separate path: a new theme, a theme change or a new messenger leads to
 * syncTitleBar(), which sends colours only if they differ from the last ones.
 */
#include "app/window/desktop_window_manager.h"

#include "app/theme/theme_model.h"
#include "base/channel/method_channel.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/no_sql_data.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

QList<QRect> WindowPlacement::visibleScreenRects(const QList<QScreen*>& screens, const QScreen* primary) {
  QList<QScreen*> ordered = screens;
  // Puts the primary screen first and leaves the others in their given order. Both placement
  // functions fall back to the first entry, so this order decides where a window without a usable
  // place opens.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [primary](const QScreen* a, const QScreen* b) { return a == primary && b != primary; });
  QList<QRect> rects;
  for (const QScreen* screen : ordered) {
    QRect area = screen->availableGeometry();
    if (area.isEmpty()) area = screen->geometry();
    if (area.width() > 0 && area.height() > 0) rects.append(area);
  }
  return rects;
}

QRect WindowPlacement::restoredBounds(const QSize& size, const QPoint& position, const QList<QRect>& screens) {
  // With no screen known there is nothing to fit to, and the saved bounds come back unchanged.
  if (screens.isEmpty()) return {position, size};
  const QRect saved(position, size);
  const auto overlap = [&saved](const QRect& screen) {
    // Edges are taken as x + width, because QRect::right() is one less. Each side stops at 0;
    // otherwise a window off to the side and below would give two negative lengths and a positive
    // area.
    const int w =
        std::max(0, std::min(saved.x() + saved.width(), screen.x() + screen.width()) - std::max(saved.x(), screen.x()));
    const int h = std::max(
        0, std::min(saved.y() + saved.height(), screen.y() + screen.height()) - std::max(saved.y(), screen.y()));
    return QSize(w, h);
  };
  // The strict comparison leaves ties with the earlier screen. If the window touches no screen,
  // every area is 0 and the first screen is used.
  qint64 bestArea = -1;
  int best = 0;
  for (int i = 0; i < screens.size(); ++i) {
    const QSize o = overlap(screens.at(i));
    const qint64 area = qint64(o.width()) * o.height();
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  if (bestArea <= 0) best = 0;
  const QRect screen = screens.at(best);
  const QSize fitted(std::min(size.width(), screen.width()), std::min(size.height(), screen.height()));
  const QSize on = overlap(screen);
  QPoint at;
  // Enough of the window must show for its place to be kept. On a 1920x1080 screen at (0, 0), a
  // 1000x700 window saved at (1500, 100) shows 420x700 and is pushed in to (920, 100). Saved at
  // (1800, 100) it shows only 120 wide and is centred at (460, 190).
  if (on.width() >= 200 && on.height() >= 120) {
    // std::clamp needs its upper bound not below the lower one; that holds because the fitted size
    // is at most the screen's.
    at.setX(std::clamp(position.x(), screen.left(), screen.x() + screen.width() - fitted.width()));
    at.setY(std::clamp(position.y(), screen.top(), screen.y() + screen.height() - fitted.height()));
  } else {
    at.setX(screen.x() + (screen.width() - fitted.width()) / 2);
    at.setY(screen.y() + (screen.height() - fitted.height()) / 2);
  }
  return {at, fitted};
}

QRect WindowPlacement::firstStartBounds(const QSize& size, const QList<QRect>& screens) {
  if (screens.isEmpty()) return {QPoint(), size};
  const QRect screen = screens.constFirst();
  const QSize fitted(std::min(size.width(), screen.width()), std::min(size.height(), screen.height()));
  return {
      QPoint(screen.x() + (screen.width() - fitted.width()) / 2, screen.y() + (screen.height() - fitted.height()) / 2),
      fitted};
}

DesktopWindowManager::DesktopWindowManager(QObject* parent) : QObject(parent) {
  // Moves and resizes come in bursts; the bounds are kept once they settle.
  m_saveTimer.setSingleShot(true);
  m_saveTimer.setInterval(500);
  connect(&m_saveTimer, &QTimer::timeout, this, [this] { runDetached(saveBounds()); });
}

std::shared_ptr<DesktopWindowManager> DesktopWindowManager::instance() {
  return rootService<DesktopWindowManager>("DesktopWindowManager");
}

// Wayland does not let a client position its own top-level windows. The prefix test also covers
// names such as wayland-egl.
bool DesktopWindowManager::canPlaceWindows() { return !QGuiApplication::platformName().startsWith(u"wayland"_s); }

void DesktopWindowManager::setWindow(QWindow* window) {
  if (m_window) m_window->removeEventFilter(this);
  m_window = window;
  if (m_window) m_window->installEventFilter(this);
}

QCoro::Task<void> DesktopWindowManager::initWindow() {
  auto& data = NoSqlData::instance();
  auto readSize = data.getWindowSize();
  m_savedSize = co_await std::move(readSize);
  auto readPosition = data.getWindowPosition();
  m_savedPosition = co_await std::move(readPosition);
  // Set only after both reads, so an expose event that came during them did nothing. The check
  // below makes up for it when the window is already on screen.
  m_placementPending = true;
  if (m_window && m_window->isExposed()) schedulePlacement();
}

void DesktopWindowManager::schedulePlacement() {
  // Never from inside the caller: resizing a shown window delivers events at once, and a
  // caller that is itself running from a queued call must not see them.
  m_placementPending = false;
  QMetaObject::invokeMethod(this, &DesktopWindowManager::place, Qt::QueuedConnection);
}

bool DesktopWindowManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    switch (event->type()) {
    case QEvent::Expose:
      if (m_placementPending && m_window->isExposed()) schedulePlacement();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      // Before place() is done, moves and resizes belong to the opening of the window; saving them
      // would overwrite the bounds about to be restored.
      if (m_placed) scheduleSave();
      break;
    case QEvent::Close:
      // A change still waiting for its quiet time is kept now.
      if (m_placed && m_saveTimer.isActive()) {
        m_saveTimer.stop();
        runDetached(saveBounds());
      }
      break;
    default: break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void DesktopWindowManager::place() {
  runDetached(applyNativeTitleBar());
  QList<QRect> screens;
  if (m_window) {
    // If this fails the list stays empty: the first-start fitting is skipped and saved bounds are
    // used as they are.
    try {
      screens = WindowPlacement::visibleScreenRects(QGuiApplication::screens(), QGuiApplication::primaryScreen());
    } catch (const std::exception& e) {
      ILogger::ifRegistered(
          [&](ILogger& l) { l.error(u"get visible screen rects error"_s, QString::fromUtf8(e.what())); });
    }
  }
  if (m_window && !m_savedSize && !screens.isEmpty()) {
    // Nothing saved yet: the default size must not open cut off on a small screen.
    const QRect bounds = WindowPlacement::firstStartBounds(m_window->size(), screens);
    // A default size that fits leaves the window untouched. A 1280x800 window on a screen with
    // 1024x768 free is cut to that size and, where possible, moved to its corner.
    if (bounds.size() != m_window->size()) {
      m_window->resize(bounds.size());
      if (m_canPlace) m_window->setPosition(bounds.topLeft());
    }
  }
  if (m_window && m_savedSize) {
    // Where the platform keeps no position, only the size comes back (centred).
    const QRect bounds =
        m_savedPosition ? WindowPlacement::restoredBounds(m_savedSize->toSize(), m_savedPosition->toPoint(), screens)
                        : WindowPlacement::firstStartBounds(m_savedSize->toSize(), screens);
    // The saved bounds are those of a normal window, as saveBounds() skips the other states, so
    // the window returns to normal before they are applied.
    if (m_window->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) {
      m_window->setWindowStates(Qt::WindowNoState);
    }
    m_window->resize(bounds.size());
    if (m_canPlace) m_window->setPosition(bounds.topLeft());
    // The bounds carry a position even where it could not be applied, so listeners should not take
    // it as the window's real place.
    Q_EMIT placed(bounds);
  }
  // Set also when nothing was saved, so that the first run starts keeping bounds.
  m_placed = true;
}

// Starting a running timer restarts it, so the save comes 500 ms after the last change of a burst.
void DesktopWindowManager::scheduleSave() { m_saveTimer.start(); }

QCoro::Task<void> DesktopWindowManager::saveBounds() {
  // A window closed while maximised or full screen leaves the last normal bounds in the settings
  // for the next start.
  if (!m_window || m_window->windowStates() != Qt::WindowNoState) co_return;
  auto& data = NoSqlData::instance();
  auto size = data.setWindowSize(QSizeF(m_window->size()));
  co_await std::move(size);
  if (!m_canPlace) co_return;
  auto position = data.setWindowPosition(QPointF(m_window->position()));
  co_await std::move(position);
}

QCoro::Task<void> DesktopWindowManager::applyNativeTitleBar(std::optional<bool> dark,
                                                            std::optional<QColor> titleBarColor,
                                                            std::optional<QColor> titleBarTextColor,
                                                            std::optional<QColor> titleBarBorderColor) {
  if (m_window) {
    // Normal title bar, minimisable, maximisable, closable, resizable.
    m_window->setFlags((m_window->flags() & ~Qt::FramelessWindowHint) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  }
  // The window flags above are set with or without colours; the host is called only when a caption
  // colour is given. The exceptions thrown below end in the catch of this method, so a failure is
  // logged and does not reach the caller.
  if (!titleBarColor) co_return;
  try {
    if (!m_messenger) throw std::runtime_error("no host channel");
    if (!titleBarTextColor || !titleBarBorderColor) throw std::runtime_error("a title bar colour is missing");
    sl::ValueMap colors;
    // QRgb is an unsigned 32-bit value. Widened to 64 bits, opaque white is sent as 4294967295 and
    // not as -1.
    colors.emplace_back(sl::Value("captionColor"), sl::Value(int64_t(titleBarColor->rgba())));
    colors.emplace_back(sl::Value("textColor"), sl::Value(int64_t(titleBarTextColor->rgba())));
    colors.emplace_back(sl::Value("borderColor"), sl::Value(int64_t(titleBarBorderColor->rgba())));
    colors.emplace_back(sl::Value("darkMode"), sl::Value(dark.value_or(false)));
    MethodChannel channel(*m_messenger, u"recipe/native_window_theme"_s);
    auto call = channel.invokeMethod(u"setTitleBarColors"_s, sl::Value(std::move(colors)));
    const sl::MethodReply reply = co_await std::move(call);
    if (reply.kind == sl::MethodReply::Kind::Error) throw std::runtime_error("the host refused the colours");
  } catch (const std::exception& e) {
    ILogger::ifRegistered(
        [&](ILogger& l) { l.error(u"set native title bar colors error"_s, QString::fromUtf8(e.what())); });
  }
}

void DesktopWindowManager::setMessenger(BinaryMessenger* messenger) {
  m_messenger = messenger;
  syncTitleBar();
}

// Theme and messenger may be set in either order: syncTitleBar() does nothing until both are
// there, and each setter calls it.
void DesktopWindowManager::followTheme(ThemeModel* model) {
  if (m_theme) disconnect(m_theme, nullptr, this, nullptr);
  m_theme = model;
  if (model) connect(model, &ThemeModel::themeChanged, this, &DesktopWindowManager::syncTitleBar);
  syncTitleBar();
}

void DesktopWindowManager::syncTitleBar() {
  // Without the host's channel nothing is sent, and nothing remembered as sent.
  if (!m_theme || !m_messenger) return;
  const ColorScheme& scheme = m_theme->current();
  themeChanged(m_theme->isDark(), QColor::fromRgba(scheme[ColorRole::surface]),
               QColor::fromRgba(scheme[ColorRole::onSurface]), QColor::fromRgba(scheme[ColorRole::outlineVariant]));
}

void DesktopWindowManager::themeChanged(bool dark, const QColor& surface, const QColor& onSurface,
                                        const QColor& outlineVariant) {
  const size_t fingerprint = qHashMulti(0, dark, surface.rgba(), onSurface.rgba(), outlineVariant.rgba());
  // Equal colours and darkness give the same fingerprint, so a theme signal that changes none of
  // them sends nothing to the host.
  if (m_titleBarFingerprint == fingerprint) return;
  m_titleBarFingerprint = fingerprint;
  runDetached(applyNativeTitleBar(dark, surface, onSurface, outlineVariant));
}
