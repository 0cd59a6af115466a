#pragma once

#include "app/navigation/navigator.h"
#include "view/kit/dialog_host.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantList>

class OverlayDialogHost;

// The dialog routes as the layer draws them: rows come and go one at a time, so a dialog
// under a new one keeps its content (and what was typed into it).
class DialogRouteModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Roles { RouteIdRole = Qt::UserRole, ComponentRole, PropertiesRole, CoveredRole };
  explicit DialogRouteModel(OverlayDialogHost* host);
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
  void beginAppend();
  void endAppend() { endInsertRows(); }
  void beginRemove(int row) { beginRemoveRows({}, row, row); }
  void endRemove() { endRemoveRows(); }
  void coverChanged();

private:
  OverlayDialogHost* m_host;
};

// The dialog host over a QML layer above the pages (DialogOverlay.qml): the dialog routes,
// one queue of overlay snack bars and one of toasts. While attached it is the host of the
// kit it is given.
//
// Given a Navigator, each dialog is also a dialog route there: back, page pops and
// replace-all close dialogs as they close any route, a page opened above a dialog covers
// it, and the navigator's back asks this host to close a showing snack bar first.
class OverlayDialogHost : public DialogHost {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList routes READ routes NOTIFY routesChanged)
  Q_PROPERTY(QAbstractListModel* routeModel READ routeModel CONSTANT)
  // A route of this layer is the top one (no page above it): the layer takes the keyboard.
  Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
  Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
  Q_PROPERTY(QVariantMap snack READ snack NOTIFY snackChanged)
  Q_PROPERTY(QVariantMap pageSnack READ pageSnack NOTIFY pageSnackChanged)
  Q_PROPERTY(qreal width READ windowWidth WRITE setWidth NOTIFY widthChanged)
  Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
  // The page stack the dialogs take part in (the Navigator service); without one they stay
  // in this layer.
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
  // The kit this layer shows dialogs for (the DialogKit service).
  Q_PROPERTY(DialogKit* kit READ kit WRITE setKit NOTIFY kitChanged)
public:
  explicit OverlayDialogHost(QObject* parent = nullptr);
  ~OverlayDialogHost() override;

  // Makes this the host of its kit (replacing any other).
  Q_INVOKABLE void attach();
  Q_INVOKABLE void detach();
  [[nodiscard]] DialogKit* kit() const { return m_kit; }
  void setKit(DialogKit* kit);

  [[nodiscard]] Navigator* navigator() const { return m_navigator; }
  void setNavigator(Navigator* navigator);

  int push(const Route& route) override;
  bool remove(int routeId, const QVariant& result = {}) override;
  [[nodiscard]] int routeForKey(const QString& key) const override;
  [[nodiscard]] bool isActive(int routeId) const override;
  [[nodiscard]] int topRouteId() const override;
  [[nodiscard]] bool isKitDialogOnTop() const override;
  [[nodiscard]] bool isBottomSheetOnTop() const override;
  Q_INVOKABLE void back(const QVariant& result = {}) override;
  [[nodiscard]] qreal windowWidth() const override { return m_width; }
  void enqueueSnack(const QVariantMap& bar) override;
  bool closeTopDialog(const QVariant& result = {}) override;
  [[nodiscard]] bool hasOverlaySnack() const override { return !m_snacks.isEmpty(); }
  Q_INVOKABLE void closeShowingSnack() override;
  void clearSnacks() override;
  [[nodiscard]] QVariantMap showingSnack() const override { return snack(); }
  void showPageSnack(const QVariantMap& bar) override;
  void afterNextFrame(std::function<void()> fn) override;
  void enqueueToast(const QString& text) override;
  [[nodiscard]] QString toast() const { return m_toasts.isEmpty() ? QString() : m_toasts.first().text; }
  // The toast's time is up: the next one that still has its page shows.
  Q_INVOKABLE void finishToast();
  [[nodiscard]] int toastInterval() const { return m_toastTimer.interval(); }

  // From the layer: a tap on a route's barrier, Esc in a route's frame.
  Q_INVOKABLE void barrierTapped(int routeId);
  Q_INVOKABLE void escapePressed(int routeId);
  // Enter in a route: a focused push button is clicked, else the content's accept() runs,
  // else its default button (`dialogDefault`) is clicked. True when something answered. (A
  // field's own Enter handler runs first: content that has one defines no accept().)
  Q_INVOKABLE bool enterPressed(QQuickItem* route);
  // As a route opens: the keyboard goes to its first editable field, else its default
  // button, else the route itself (so Enter and Esc still reach it).
  Q_INVOKABLE void placeFocus(QQuickItem* route);
  // Where a snack bar of this size at (x, y) in `layer` keeps clear of the pages' buttons: y,
  // or just below the buttons it would cover (the detail page's "+" beside its notes heading),
  // as long as it stays in the top half of the window.
  Q_INVOKABLE qreal snackTopClearOfControls(QQuickItem* layer, qreal x, qreal y, qreal width, qreal height) const;
  // The pointer rests on the snack bar: it stays until the pointer leaves, and then for
  // what was left of its time (at least kSnackAfterHoverMs). A bar without a time of its own
  // (displayMs 0) stays regardless.
  Q_INVOKABLE void holdSnack(bool held);
  Q_INVOKABLE void holdPageSnack(bool held);
  static constexpr int kSnackAfterHoverMs = 1500;
  Q_INVOKABLE void closeRoute(int routeId, const QVariant& result = {}) { remove(routeId, result); }
  Q_INVOKABLE void hidePageSnack();

  [[nodiscard]] QVariantList routes() const;
  [[nodiscard]] bool showing() const { return topRouteId() >= 0; }
  [[nodiscard]] QAbstractListModel* routeModel() { return &m_model; }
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
  void toastChanged();
  void navigatorChanged();
  void kitChanged();
  void showingChanged();

protected:
  // Tab and Shift+Tab go round the top dialog's controls, never on to the page under it.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class DialogRouteModel;
  struct Entry {
    int id;
    Route route;
    int navRoute = 0;  // its route in the navigator, 0 when none
    QPointer<QQuickItem> focusBefore;  // what had the keyboard when it opened
    bool ringBefore = false;           // and whether it drew the keyboard's ring then
  };
  struct Toast {
    QString text;
    int context = 0;  // the navigator's top route when asked for; 0: none
  };
  void startSnack();
  void updateShowing();
  void startToast();
  void navigatorRouteFinished(int navRoute, const QVariant& result);
  // Forgets the entry and tells the kit; the navigator's side is already done.
  bool removeLocal(int routeId, const QVariant& result);
  [[nodiscard]] int indexOfEntry(int routeId) const;

  DialogRouteModel m_model{this};
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_kit;
  int m_backInterceptor = 0;
  QList<Toast> m_toasts;
  QTimer m_toastTimer;
  QList<Entry> m_routes;
  QList<QVariantMap> m_snacks;
  QVariantMap m_pageSnack;
  QTimer m_snackTimer;
  // While held: what the showing bar had left; -1 when not held.
  int m_snackLeftMs = -1;
  int m_pageSnackLeftMs = -1;
  static void hold(QTimer& timer, int& leftMs, bool held);
  QTimer m_pageSnackTimer;
  qreal m_width = 0;
  QPointer<QQuickWindow> m_window;
  int m_nextId = 1;
  bool m_attached = false;
  bool m_showing = false;
};
