#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

// How a route behaves (Navigator::RouteOptions).
struct NavigatorRouteOptions {
  QString name;                // the route's name ("/webview"), empty for pages pushed directly
  bool blocksBack = false;     // back() leaves the route in place (pop() still removes it)
  bool kitDialog = false;      // a dialog of the kit (kitDialogShowing)
  bool bottomSheet = false;    // a bottom sheet (bottomSheetShowing)
  bool deleteOnRemove = true;  // dialogs: deleteLater() once closed
};

// The program's one navigator over the root page stack: every page and dialog the program
// shows is a route here, so back, results and route-bound clean-up work the same for all.
//
// The stack itself is a QML StackView (app/ui/AppNavigatorHost.qml) that attaches itself with
// attach(); the navigator calls its functions pushPage(url, properties) -> item,
// replaceAllPages(url, properties) -> item (200 ms fade), popPage() and collectGarbage()
// (the script heap's collection, a moment after pages went). Dialogs are not in
// the StackView: whoever draws a dialog (the kit's overlay layer) hands over an object with
// close() through showDialog() or openDialog(); the navigator calls close() when its route
// goes (wherever it stands in the route list).
//
// Routes finish with a result (null when dismissed): push(), pushNamed() and showDialog()
// return a task that completes with it. A page's state lives with its page, never in the
// service registry.
//
// back() (Escape, the mouse's back button, the window's back action) asks the registered
// interceptors first, newest first (the snack bar hides itself this way), then honours a top
// route that blocks back, then removes the top route. A page that goes takes the dialogs
// opened above it along.
class Navigator : public QObject {
  Q_OBJECT
  Q_PROPERTY(int depth READ depth NOTIFY routesChanged)
  Q_PROPERTY(bool kitDialogShowing READ isKitDialogShowing NOTIFY routesChanged)
  Q_PROPERTY(bool bottomSheetShowing READ isBottomSheetShowing NOTIFY routesChanged)
  Q_PROPERTY(QString currentRouteName READ currentRouteName NOTIFY routesChanged)

public:
  using RouteOptions = NavigatorRouteOptions;
  using BackInterceptor = std::function<bool()>;  // true: back was handled, stop here

  explicit Navigator(QObject* parent = nullptr);
  ~Navigator() override;

  static std::shared_ptr<Navigator> instance();

  // The root stack (see above). A new attach replaces the old stack and forgets its routes.
  Q_INVOKABLE void attach(QObject* stackHost);
  [[nodiscard]] bool isAttached() const { return !m_host.isNull(); }

  // Pushes a page (a QML file) with initial properties; completes with the route's result.
  QCoro::Task<QVariant> push(const QUrl& page, const QVariantMap& properties = {}, RouteOptions options = {});
  // Pushes a named route of the route table (AppPage). Throws std::invalid_argument for an
  // unknown name. The page gets `routeName` and `routeArguments` as initial properties.
  QCoro::Task<QVariant> pushNamed(const QString& name, const QVariantMap& arguments = {});
  // Replaces every route (dialogs closed, pages dropped, all finishing with null) by one
  // page, faded in over 200 ms. Returns the new route's id. replaceAll throws when the page
  // cannot be made; replaceAllNamed (for QML) warns and returns 0.
  int replaceAll(const QUrl& page, const QVariantMap& properties = {}, RouteOptions options = {});
  Q_INVOKABLE int replaceAllNamed(const QString& name, const QVariantMap& arguments = {});

  // A dialog route for a popup that the caller made (it must have close(); an opened
  // signal is not needed). Run `create` so what the dialog registers belongs to its route.
  QCoro::Task<QVariant> showDialog(QObject* dialog, RouteOptions options = {});
  QCoro::Task<QVariant> showDialog(const std::function<QObject*()>& create, RouteOptions options = {});
  // The same for a caller that follows routeFinished itself: the dialog's route id.
  int openDialog(QObject* dialog, const RouteOptions& options);

  // From QML: starts a named route and returns its id at once (0 with a warning when it
  // cannot be made); routeFinished reports its result.
  Q_INVOKABLE int open(const QString& name, const QVariantMap& arguments = {});
  // From QML: pushes a page of the module directly (most screens are opened this way);
  // the route id, 0 with a warning when it cannot be made.
  Q_INVOKABLE int openPage(const QUrl& page, const QVariantMap& properties = {});
  // From QML: the usage guide at the section for docType (AppPage::openAppDoc).
  Q_INVOKABLE int openAppDoc(const QString& docType);
  // Removes the top route (page or dialog), finishing it with the result. Ignores blocksBack.
  Q_INVOKABLE bool pop(const QVariant& result = {});
  // Removes the route wherever it stands: a dialog anywhere, a page only on top. False when
  // the route is unknown or a page below others.
  Q_INVOKABLE bool removeRoute(int routeId, const QVariant& result = {});
  // The dialog route of a popup (the kit closes its dialogs through this).
  Q_INVOKABLE bool removeDialog(QObject* dialog, const QVariant& result = {});
  // Finishes the removed route with `result` (a chooser's pick, say).
  Q_INVOKABLE bool back(const QVariant& result = {});

  int addBackInterceptor(BackInterceptor interceptor);
  void removeBackInterceptor(int token);

  Q_INVOKABLE void setBlocksBack(int routeId, bool blocks);
  // The route id of a page item or dialog object, 0 when it is not a route.
  Q_INVOKABLE int routeIdOf(QObject* item) const;
  [[nodiscard]] Q_INVOKABLE int currentRouteId() const;
  // The page item or dialog of the top route; null when there is none.
  [[nodiscard]] Q_INVOKABLE QObject* currentItem() const;
  [[nodiscard]] int depth() const { return int(m_routes.size()); }
  [[nodiscard]] bool isKitDialogShowing() const;
  [[nodiscard]] bool isBottomSheetShowing() const;
  // Whether the top route is a dialog of the kit (its bottom sheet).
  [[nodiscard]] bool isKitDialogOnTop() const;
  [[nodiscard]] bool isBottomSheetOnTop() const;
  // A page stands above the route (a dialog under it is covered, not gone).
  [[nodiscard]] bool hasPageAbove(int routeId) const;
  [[nodiscard]] bool isActive(int routeId) const { return indexOf(routeId) >= 0; }
  [[nodiscard]] QString currentRouteName() const;
  [[nodiscard]] QStringList routeNames() const;
  // Whether what closed pages held is still being handed back (a closed page still leaving,
  // the release a moment after it went, or its heap trim still running): a program that just
  // closed a page is idle once this is false.
  [[nodiscard]] bool isReleasing() const;

Q_SIGNALS:
  void routesChanged();
  void routePushed(int routeId, const QString& name);
  void routeFinished(int routeId, const QVariant& result);

private:
  struct Route;

  int openNamed(const QString& name, const QVariantMap& arguments, bool replace);
  int addPage(const QUrl& page, const QVariantMap& properties, const RouteOptions& options, bool replace);
  int addDialog(QObject* dialog, const RouteOptions& options);
  int addDialogFrom(const std::function<QObject*()>& create, const RouteOptions& options);
  QCoro::Task<QVariant> awaitRoute(int routeId);
  // Forgets the route and announces the result.
  void finish(int routeId, const QVariant& result);
  // Finishes every route with null, newest first, closing dialogs.
  void dropAll();
  // Dialogs opened over a page go with it: closes those above the index, newest first.
  void dropDialogsAbove(int index);
  static void closeDialog(const Route& route);
  int indexOf(int routeId) const;
  QObject* callHost(const char* function, const QUrl& page, const QVariantMap& properties);

  // How long after a page went its memory is handed back (see the constructor).
  static constexpr int kReleaseDelayMs = 300;
  QPointer<QObject> m_host;
  QTimer m_releaseTimer;
  // Closed pages the stack has not destroyed yet (their leaving move still runs).
  QList<QPointer<QObject>> m_leaving;
  // Heap trims started on a worker and not yet done (shared: a trim may outlive the navigator).
  std::shared_ptr<std::atomic<int>> m_trimsRunning = std::make_shared<std::atomic<int>>(0);
  QList<std::shared_ptr<Route>> m_routes;
  QList<std::pair<int, BackInterceptor>> m_interceptors;
  int m_nextRouteId = 1;
  int m_nextInterceptor = 1;
};
