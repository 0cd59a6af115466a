#pragma once

#include "view/kit/dialog_host.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantList>

// The dialog host over a QML layer above the pages (DialogOverlay.qml): a stack of dialog
// routes shown by a Repeater and one queue of overlay snack bars. Registers itself as the
// DialogHost while attached.
class OverlayDialogHost : public DialogHost {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList routes READ routes NOTIFY routesChanged)
  Q_PROPERTY(QVariantMap snack READ snack NOTIFY snackChanged)
  Q_PROPERTY(QVariantMap pageSnack READ pageSnack NOTIFY pageSnackChanged)
  Q_PROPERTY(qreal width READ windowWidth WRITE setWidth NOTIFY widthChanged)
  Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
public:
  explicit OverlayDialogHost(QObject* parent = nullptr);
  ~OverlayDialogHost() override;

  // Makes this the DialogHost that the kit uses (replacing any other).
  Q_INVOKABLE void attach();
  Q_INVOKABLE void detach();

  int push(const Route& route) override;
  bool remove(int routeId, const QVariant& result = {}) override;
  [[nodiscard]] int routeForKey(const QString& key) const override;
  [[nodiscard]] bool isActive(int routeId) const override;
  [[nodiscard]] int topRouteId() const override { return m_routes.isEmpty() ? -1 : m_routes.last().id; }
  [[nodiscard]] bool isKitDialogOnTop() const override;
  [[nodiscard]] bool isBottomSheetOnTop() const override;
  Q_INVOKABLE void back(const QVariant& result = {}) override;
  [[nodiscard]] qreal windowWidth() const override { return m_width; }
  void enqueueSnack(const QVariantMap& bar) override;
  [[nodiscard]] bool hasOverlaySnack() const override { return !m_snacks.isEmpty(); }
  Q_INVOKABLE void closeShowingSnack() override;
  void clearSnacks() override;
  void showPageSnack(const QVariantMap& bar) override;
  void afterNextFrame(std::function<void()> fn) override;

  // From the layer: a tap on a route's barrier, Esc in a route's frame.
  Q_INVOKABLE void barrierTapped(int routeId);
  Q_INVOKABLE void escapePressed(int routeId);
  Q_INVOKABLE void closeRoute(int routeId, const QVariant& result = {}) { remove(routeId, result); }
  Q_INVOKABLE void hidePageSnack();

  [[nodiscard]] QVariantList routes() const;
  [[nodiscard]] QVariantMap snack() const { return m_snacks.isEmpty() ? QVariantMap{} : m_snacks.first(); }
  [[nodiscard]] QVariantMap pageSnack() const { return m_pageSnack; }
  void setWidth(qreal w);
  [[nodiscard]] QQuickWindow* window() const { return m_window; }
  void setWindow(QQuickWindow* w);

Q_SIGNALS:
  void routesChanged();
  void snackChanged();
  void pageSnackChanged();
  void widthChanged();
  void windowChanged();

private:
  struct Entry {
    int id;
    Route route;
  };
  void startSnack();

  QList<Entry> m_routes;
  QList<QVariantMap> m_snacks;
  QVariantMap m_pageSnack;
  QTimer m_snackTimer;
  QTimer m_pageSnackTimer;
  qreal m_width = 0;
  QPointer<QQuickWindow> m_window;
  int m_nextId = 1;
  bool m_attached = false;
};
