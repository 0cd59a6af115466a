#pragma once

#include "qml_page_harness.h"

#include "app/i18n/app_translation.h"
#include "base/service/refresh_hub.h"
#include "data/settings/kv_data.h"

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>

// Whether a page's texts can be read whole, in a language, a text size and a colour scheme.
namespace text_fit {

// The text-size steps a reader can choose: the default and the largest.
inline constexpr int kDefaultTextSize = 4;
inline constexpr int kLargestTextSize = 7;

namespace detail {
inline bool drawn(const QQuickItem* item) {
  for (const QQuickItem* at = item; at; at = at->parentItem())
    if (!at->isVisible() || at->opacity() <= 0.0) return false;
  return true;
}
inline bool scrollsSideways(const QQuickItem* view) {
  return view->inherits("QQuickFlickable") && view->property("contentWidth").toReal() > view->width() + 0.5;
}
}  // namespace detail

// The texts below root a reader cannot read whole, each as "text (why)": cut short with an
// ellipsis ("Dunk…"), drawn wider or taller than their box, or running across the side of a
// clipping view or the window. A text scrolled away in a list or lying wholly beside the
// window (a pager's next page) is not cut; a view that scrolls sideways is left to its own
// scrolling.
inline QStringList cutTexts(QQuickItem* root) {
  QStringList cut;
  const qreal windowWidth = root->window() ? root->window()->width() : root->width();
  QList<QQuickItem*> stack{root};
  while (!stack.isEmpty()) {
    QQuickItem* i = stack.takeLast();
    if (!i->isVisible()) continue;
    stack << i->childItems();
    // A drawn picture of texts says which of them it drew shortened.
    if (const QVariant elided = i->property("elidedTexts"); elided.isValid() && detail::drawn(i)) {
      for (const QString& text : elided.toStringList()) cut << text + QStringLiteral(" (elided)");
      continue;
    }
    if (!i->inherits("QQuickText")) continue;
    const QString text = i->property("text").toString();
    if (text.trimmed().isEmpty() || !detail::drawn(i)) continue;
    const qreal contentWidth = i->property("contentWidth").toReal();
    const qreal contentHeight = i->property("contentHeight").toReal();
    const auto say = [&](const QString& why) { cut << text + QStringLiteral(" (") + why + QStringLiteral(")"); };
    if (i->property("truncated").toBool()) {
      say(QStringLiteral("elided"));
      continue;
    }
    if (i->width() > 0 && contentWidth > i->width() + 0.5) {
      say(QStringLiteral("%1 wide in %2").arg(contentWidth).arg(i->width()));
      continue;
    }
    if (i->height() > 0 && contentHeight > i->height() + 0.5 && i->clip()) {
      say(QStringLiteral("%1 high in %2, clipped").arg(contentHeight).arg(i->height()));
      continue;
    }
    // The drawn line's sides in the scene, where the alignment puts it.
    const qreal drawnWidth = std::min(contentWidth, i->width() > 0 ? i->width() : contentWidth);
    const int align = i->property("effectiveHorizontalAlignment").toInt();
    qreal left = 0;
    if (align & Qt::AlignRight) left = i->width() - drawnWidth;
    else if (align & Qt::AlignHCenter) left = (i->width() - drawnWidth) / 2;
    const QRectF line = i->mapRectToScene(QRectF(left, 0, drawnWidth, std::max<qreal>(1, i->height())));
    // Wholly outside, it is not shown (a pager's next page); partly, it is cut. In a view that
    // scrolls sideways (a week strip, a pager) the view decides what is in sight.
    if (line.right() <= 0 || line.left() >= windowWidth) continue;
    bool inSidewaysView = false;
    for (QQuickItem* at = i->parentItem(); at && !inSidewaysView; at = at->parentItem())
      inSidewaysView = detail::scrollsSideways(at);
    if (inSidewaysView) continue;
    if (line.left() < -0.5 || line.right() > windowWidth + 0.5) {
      say(QStringLiteral("runs past the window's side"));
      continue;
    }
    for (QQuickItem* at = i->parentItem(); at; at = at->parentItem()) {
      if (!at->clip()) continue;
      const QRectF box = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
      const bool overlapsVertically = line.bottom() > box.top() && line.top() < box.bottom();
      if (overlapsVertically && line.right() > box.left() && line.left() < box.right() &&
          (line.left() < box.left() - 0.5 || line.right() > box.right() + 0.5)) {
        say(QStringLiteral("runs past the side of %1").arg(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                                          : at->objectName()));
        break;
      }
    }
  }
  return cut;
}

// The opening of an item that feeds the theme into the Material style as the program's
// window does (app/ui/Main.qml): a test closes it after its own content, and what is made
// inside draws as in the program (the test selects the Material style before its first engine).
inline const QByteArray kProgramLook = R"(
import QtQuick
import QtQuick.Controls.Material
import Savorlark
Item {
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
    Material.primary: Theme.colors.primary
    Material.accent: Theme.colors.primary
    Material.background: Theme.colors.surface
    Material.foreground: Theme.colors.onSurface
)";

// The WCAG contrast ratio (1 to 21) of two colours.
inline double contrastRatio(const QColor& ink, const QColor& fill) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double a = luminance(ink) + 0.05;
  const double b = luminance(fill) + 0.05;
  return std::max(a, b) / std::min(a, b);
}

// How far a control's text stands out from its fill: the WCAG contrast ratio (1 to 21) of the
// text's colour (its content item's, else the first text's below it) to its background's.
inline double contrast(QQuickItem* control) {
  auto* content = control->property("contentItem").value<QQuickItem*>();
  QColor ink = content ? content->property("color").value<QColor>() : QColor();
  for (QList<QQuickItem*> stack{control}; !ink.isValid() && !stack.isEmpty();) {
    QQuickItem* i = stack.takeFirst();
    if (i->inherits("QQuickText")) ink = i->property("color").value<QColor>();
    stack << i->childItems();
  }
  auto* background = control->property("background").value<QQuickItem*>();
  const QColor fill = background ? background->property("color").value<QColor>() : QColor();
  if (!ink.isValid() || !fill.isValid()) return 0;
  return contrastRatio(ink, fill);
}

// The texts still cut once the page has come to rest: a row sliding in or a list resorting
// after a change may cut a text for a moment. Waits up to the timeout for none to be cut.
inline QStringList cutOnceStill(QQuickItem* root, int timeoutMs = 3000) {
  QStringList cut;
  (void)QTest::qWaitFor([&] { return (cut = cutTexts(root)).isEmpty(); }, timeoutMs);
  return cut;
}

// A page test's reading conditions: the language's table, a text-size step and the colour
// scheme, undone when the test ends. The language is set at once (texts made in C++ read the
// table when made); the text size and the scheme once the settings are open and the page
// is loaded.
class Conditions {
public:
  // The current row of addRows(): its table, width, text size and scheme.
  explicit Conditions(QmlPageHarness& harness) : m_harness(harness) {
    QFETCH(QString, table);
    QFETCH(int, width);
    QFETCH(int, textSize);
    QFETCH(bool, dark);
    m_table = table;
    m_width = width;
    m_textSize = textSize;
    m_dark = dark;
    harness.env().services().translation->install(table);
  }
  ~Conditions() {
    if (m_applied) {
      KVData::instance().setIsSystemTextScaleFactor(true);
      reloadTextScale();
      setScheme(AppThemeMode::system);
    }
    m_harness.env().services().translation->install(QStringLiteral("zh_CN"));
    m_harness.settle();
  }
  Conditions(const Conditions&) = delete;
  Conditions& operator=(const Conditions&) = delete;

  // The window's width in this row.
  [[nodiscard]] int width() const { return m_width; }

  // The text size and the scheme, on the loaded pages' theme (it reads the setting when asked).
  void apply() {
    KVData& kv = KVData::instance();
    kv.setIsSystemTextScaleFactor(false);
    kv.setTextScaleFactorIndex(m_textSize);
    setScheme(m_dark ? AppThemeMode::dark : AppThemeMode::light);
    reloadTextScale();
    m_applied = true;
    m_harness.settle();
  }

  // SL_PLAN_SHOTS names a folder: the window is saved there as NAME-table-width-size-scheme.png, to
  // be looked at.
  void shot(QQuickItem* page, const QString& name) const {
    const QString folder = qEnvironmentVariable("SL_PLAN_SHOTS");
    if (folder.isEmpty() || !page->window()) return;
    page->window()->grabWindow().save(QStringLiteral("%1/%2-%3-%4-%5-%6.png").arg(folder, name, m_table)
                                          .arg(page->window()->width())
                                          .arg(m_textSize)
                                          .arg(m_dark ? QStringLiteral("dark") : QStringLiteral("light")));
  }

private:
  void reloadTextScale() {
    (void)m_harness.loadText("import QtQuick\nimport Savorlark\nQtObject { Component.onCompleted: Theme.reloadTextScale() }");
  }
  void setScheme(AppThemeMode mode) {
    m_harness.env().services().kvData->setCustomAppearance(mode);
    m_harness.env().services().refreshHub->refresh(QStringLiteral("ThemeControllerTag"));
  }

  QmlPageHarness& m_harness;
  QString m_table;
  int m_width = 0;
  int m_textSize = kDefaultTextSize;
  bool m_dark = false;
  bool m_applied = false;
};

// The rows of a fit test: each language that runs longest (German) or differs most (Japanese)
// and English, at the smallest and a wide desktop width, at the default and the largest text
// size; the default size is drawn dark and the largest light, so both schemes are seen.
inline void addRows() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("textSize");
  QTest::addColumn<bool>("dark");
  for (const char* table : {"de_DE", "ja_JP", "en_US"})
    for (const int width : {720, 1280})
      for (const int size : {kDefaultTextSize, kLargestTextSize})
        QTest::addRow("%s %d size %d", table, width, size)
            << QString::fromLatin1(table) << width << size << (size == kDefaultTextSize);
}

}  // namespace text_fit
