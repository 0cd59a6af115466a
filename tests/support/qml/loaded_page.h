#pragma once

#include "page_input.h"
#include "qml_page_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

#include <memory>

// A page or sheet loaded from its QML file into the harness's window at a width, with look-ups
// by object name and clicks as a user makes them. The owner resets `page` before anything the
// page is bound to goes.
struct LoadedPage {
  std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
  std::unique_ptr<QObject> page;
  QQuickItem* item = nullptr;

  bool load(const QString& path, const QVariantMap& properties = {}, int width = 720) {
    page = harness->load(path, properties);
    item = qobject_cast<QQuickItem*>(page.get());
    if (!item) return false;
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness->settle();
    return true;
  }
  [[nodiscard]] QQuickItem* find(const QString& name) const { return QmlPageHarness::findItem(item, name); }
  [[nodiscard]] bool shown(const QString& name) const {
    auto* found = find(name);
    return found && found->isVisible();
  }
  void click(QQuickItem* target) {
    // Two presses within the double-click time would make the second a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    page_input::waitStill(item->window());
    QTest::mouseClick(item->window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    harness->settle();
  }
};
