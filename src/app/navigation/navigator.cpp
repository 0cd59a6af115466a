/*
 * Keeps the ordered list of open pages and dialogs and matches it to a QML page stack, which is
 * called by function name. An open creates a record with a fresh id, puts it on the end of the
 * list and announces it; the awaiting forms then wait on the record's completion object. Closing
 * runs through finish(), which takes the record off the list, stores the result and emits the
 * signals, before the page or dialog itself is told to go. attach() must come before a page is
 * opened, but dialogs need no stack.
 */
#include "app/navigation/navigator.h"

#include "app/navigation/app_page.h"
#include "base/service/root_service.h"
#include "base/service/service_registry.h"
#include "base/task/worker_pools.h"

#include <QCoroSignal>
#include <QMetaObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Carries one route's result to whoever awaits it.
class NavigatorRouteCompletion : public QObject {
  Q_OBJECT
public:
  // Set together with result before finished is emitted, so a listener already finds both in
  // place.
  bool done = false;
  QVariant result;
Q_SIGNALS:
  void finished(const QVariant& result);
};

// Held by shared pointer: the closing code keeps its own reference, so the record survives being
// taken off the list while signals run.
struct Navigator::Route {
  int id = 0;
  RouteOptions options;
  bool isDialog = false;
  QPointer<QObject> object;  // the page item or the dialog
  std::shared_ptr<NavigatorRouteCompletion> completion;
};

Navigator::Navigator(QObject* parent) : QObject(parent) {
  // A closed page's objects are freed as it goes, but glibc keeps the freed memory in its
  // arenas and the script heap keeps the page's script objects until its next collection: both
  // give them back a moment after a page went (once for the pages that go meanwhile), off the
  // main thread where they can.
  m_releaseTimer.setSingleShot(true);
  m_releaseTimer.setInterval(kReleaseDelayMs);
  // The host is a QPointer, so a stack destroyed during the delay is simply skipped.
  connect(&m_releaseTimer, &QTimer::timeout, this, [this] {
    // A stack without the function (a test's) has nothing of the script heap's to give back.
    if (m_host && m_host->metaObject()->indexOfMethod("collectGarbage()") >= 0)
      QMetaObject::invokeMethod(m_host, "collectGarbage");
#if defined(__GLIBC__)
    // Counted before the job is queued: the one-shot timer is no longer active here, and
    // isReleasing() would otherwise report false until a worker picked the job up. The job
    // captures the shared counter and not the navigator, which may be gone by then.
    ++*m_trimsRunning;
    WorkerPools::start(WorkerPools::compute(), [running = m_trimsRunning] {
      malloc_trim(0);
      --*running;
    });
#endif
  });
}

Navigator::~Navigator() = default;

std::shared_ptr<Navigator> Navigator::instance() { return rootService<Navigator>("Navigator"); }


void Navigator::attach(QObject* stackHost) {
  // Route ids keep counting across stacks, so an id kept from the old stack cannot match a route
  // of the new one.
  dropAll();
  m_host = stackHost;
  Q_EMIT routesChanged();
}

QObject* Navigator::callHost(const char* function, const QUrl& page, const QVariantMap& properties) {
  if (!m_host) throw std::logic_error("the navigator has no page stack attached");
  QVariant item;
  // QML functions with untyped parameters take and return QVariant, so the address and the
  // properties are wrapped to match that signature.
  const bool called = QMetaObject::invokeMethod(m_host, function, Q_RETURN_ARG(QVariant, item),
                                                Q_ARG(QVariant, QVariant::fromValue(page)),
                                                Q_ARG(QVariant, QVariant::fromValue(properties)));
  if (!called) throw std::logic_error("the page stack does not answer the navigator");
  // Anything but an object comes out as null, which addPage() turns into an exception.
  return item.value<QObject*>();
}

int Navigator::addPage(const QUrl& page, const QVariantMap& properties, const RouteOptions& options, bool replace) {
  // Checked before the replace step below, so a call without a stack leaves the present routes
  // alone.
  if (!m_host) throw std::logic_error("the navigator has no page stack attached");
  auto route = std::make_shared<Route>();
  route->id = m_nextRouteId++;
  route->options = options;
  route->completion = std::make_shared<NavigatorRouteCompletion>();

  if (replace) {
    // Every route goes before the new page is built, so nothing of theirs outlives them.
    dropAll();
  }

  QObject* const item = callHost(replace ? "replaceAllPages" : "pushPage", page, properties);
  if (!item) {
    throw std::runtime_error(QString(u"the page could not be created: "_s + page.toString()).toStdString());
  }
  // The record joins the list after the page has been created, so a failed creation adds no route,
  // and while the page is still being built routeIdOf() returns 0 for it.
  route->object = item;
  m_routes.append(route);
  // The stack destroys a page when it goes; a page that goes without us ends its route.
  const int id = route->id;
  // The handler captures the id and not the record, which the list may have given up long before
  // the page is destroyed.
  connect(item, &QObject::destroyed, this, [this, id] {
    // A running timer is not restarted: pages destroyed at 0 and 100 ms share one release at 300
    // ms.
    if (!m_releaseTimer.isActive()) m_releaseTimer.start();
    const int index = indexOf(id);
    // The usual case after a pop or replace: finish() has already removed the route, and its
    // result must not be announced again as null.
    if (index < 0) return;
    dropDialogsAbove(index);
    finish(id, {});
  });
  Q_EMIT routePushed(id, options.name);
  Q_EMIT routesChanged();
  return id;
}

int Navigator::addDialog(QObject* dialog, const RouteOptions& options) {
  if (!dialog) throw std::invalid_argument("no dialog to show");
  auto route = std::make_shared<Route>();
  route->id = m_nextRouteId++;
  route->options = options;
  route->isDialog = true;
  route->object = dialog;
  route->completion = std::make_shared<NavigatorRouteCompletion>();
  m_routes.append(route);
  const int id = route->id;
  // A dialog destroyed without being closed through the navigator still ends its route, with null,
  // so that nobody waits on it for good.
  connect(dialog, &QObject::destroyed, this, [this, id] {
    if (indexOf(id) >= 0) finish(id, {});
  });
  Q_EMIT routePushed(id, options.name);
  Q_EMIT routesChanged();
  return id;
}

int Navigator::addDialogFrom(const std::function<QObject*()>& create, const RouteOptions& options) {
  QObject* const dialog = create();
  // Caught here so a failed creation is a runtime_error, apart from the invalid_argument
  // addDialog() throws for a null object.
  if (!dialog) throw std::runtime_error("the dialog could not be created");
  return addDialog(dialog, options);
}

QCoro::Task<QVariant> Navigator::awaitRoute(int routeId) {
  const int index = indexOf(routeId);
  // A route that has already finished gives null here, whatever its result was, because its record
  // has left the list.
  if (index < 0) co_return QVariant();
  // Held here, so the result arrives even after the route record is gone.
  const std::shared_ptr<NavigatorRouteCompletion> completion = m_routes.at(index)->completion;
  if (completion->done) co_return completion->result;
  auto wait = qCoro(completion.get(), &NavigatorRouteCompletion::finished);
  const QVariant result = co_await std::move(wait);
  co_return result;
}

QCoro::Task<QVariant> Navigator::push(const QUrl& page, const QVariantMap& properties, RouteOptions options) {
  // Pushed before the task is handed out: a caller that never awaits still sees the page.
  const int id = addPage(page, properties, options, false);
  return awaitRoute(id);
}

namespace {
QVariantMap routeProperties(const QString& name, const QVariantMap& arguments) {
  // The caller's arguments stay nested: open("/buy_todo", {isEdit: true}) sets routeName to
  // "/buy_todo" and routeArguments to the map holding isEdit.
  return {{u"routeName"_s, name}, {u"routeArguments"_s, arguments}};
}
}  // namespace

QCoro::Task<QVariant> Navigator::pushNamed(const QString& name, const QVariantMap& arguments) {
  const auto page = AppPage::find(name);
  // This is not a coroutine, so an unknown name throws straight at the caller, even one that
  // ignores the task.
  if (!page) throw std::invalid_argument(QString(u"no route named "_s + name).toStdString());
  RouteOptions options;
  options.name = name;
  const int id = addPage(page->page, routeProperties(name, arguments), options, false);
  return awaitRoute(id);
}

int Navigator::replaceAll(const QUrl& page, const QVariantMap& properties, RouteOptions options) {
  return addPage(page, properties, options, true);
}

int Navigator::replaceAllNamed(const QString& name, const QVariantMap& arguments) {
  return openNamed(name, arguments, true);
}

int Navigator::open(const QString& name, const QVariantMap& arguments) { return openNamed(name, arguments, false); }

int Navigator::openAppDoc(const QString& docType) { return AppPage::openAppDoc(*this, docType); }

int Navigator::openPage(const QUrl& page, const QVariantMap& properties) {
  // Callable from QML, so exceptions stop here. Ids start at 1, which leaves 0 free to mean
  // failure.
  try {
    return addPage(page, properties, {}, false);
  } catch (const std::exception& e) {
    qWarning("Navigator: %s", e.what());
    return 0;
  }
}

int Navigator::openNamed(const QString& name, const QVariantMap& arguments, bool replace) {
  // Called from QML, where an exception cannot go: a failure is a warning and id 0.
  try {
    const auto page = AppPage::find(name);
    if (!page) throw std::invalid_argument(QString(u"no route named "_s + name).toStdString());
    RouteOptions options;
    options.name = name;
    return addPage(page->page, routeProperties(name, arguments), options, replace);
  } catch (const std::exception& e) {
    qWarning("Navigator: %s", e.what());
    return 0;
  }
}

int Navigator::openDialog(QObject* dialog, const RouteOptions& options) { return addDialog(dialog, options); }

QCoro::Task<QVariant> Navigator::showDialog(QObject* dialog, RouteOptions options) {
  const int id = addDialog(dialog, options);
  return awaitRoute(id);
}

QCoro::Task<QVariant> Navigator::showDialog(const std::function<QObject*()>& create, RouteOptions options) {
  const int id = addDialogFrom(create, options);
  return awaitRoute(id);
}

bool Navigator::pop(const QVariant& result) {
  if (m_routes.isEmpty()) return false;
  return removeRoute(m_routes.constLast()->id, result);
}

bool Navigator::removeRoute(int routeId, const QVariant& result) {
  const int index = indexOf(routeId);
  if (index < 0) return false;
  const auto route = m_routes.at(index);
  if (route->isDialog) {
    // Finished before it is closed: if close() makes the dialog call removeDialog() again, the
    // route is no longer found and the result given here stands.
    finish(routeId, result);
    closeDialog(*route);
    return true;
  }
  // A page leaves the StackView only from its top: the last page route must be this one.
  for (int i = index + 1; i < m_routes.size(); ++i) {
    // With page 1, page 2 and dialog 3 open, removing 1 fails because page 2 stands above it;
    // removing 2 passes this check, closes 3 and then pops the page.
    if (!m_routes.at(i)->isDialog) return false;
  }
  dropDialogsAbove(index);
  // The route ends before the stack is told to pop, so the page's destruction later finds no route
  // to finish with null.
  finish(routeId, result);
  if (m_host) QMetaObject::invokeMethod(m_host, "popPage");
  return true;
}

bool Navigator::removeDialog(QObject* dialog, const QVariant& result) {
  const int id = routeIdOf(dialog);
  // The id must be tested first: for 0, indexOf() gives -1, which is no valid position for at().
  if (id == 0 || !m_routes.at(indexOf(id))->isDialog) return false;
  return removeRoute(id, result);
}

bool Navigator::back(const QVariant& result) {
  for (auto it = m_interceptors.crbegin(); it != m_interceptors.crend(); ++it) {
    // A copy: an interceptor may remove itself.
    const BackInterceptor interceptor = it->second;
    // The first interceptor to return true uses up the press, and the routes are not looked at.
    if (interceptor()) return true;
  }
  if (m_routes.isEmpty()) return false;
  const auto& top = m_routes.constLast();
  // True means the press was handled, although nothing is removed.
  if (top->options.blocksBack) return true;
  // The last page stays: there is nothing under it to go back to.
  if (!top->isDialog && m_routes.size() == 1) return false;
  return removeRoute(top->id, result);
}

int Navigator::addBackInterceptor(BackInterceptor interceptor) {
  // Tokens are not reused, so removing one twice cannot hit a later interceptor.
  const int token = m_nextInterceptor++;
  m_interceptors.append({token, std::move(interceptor)});
  return token;
}

void Navigator::removeBackInterceptor(int token) {
  m_interceptors.removeIf([token](const auto& entry) { return entry.first == token; });
}

void Navigator::setBlocksBack(int routeId, bool blocks) {
  const int index = indexOf(routeId);
  // An id that is no longer open is ignored.
  if (index >= 0) m_routes.at(index)->options.blocksBack = blocks;
}

int Navigator::routeIdOf(QObject* item) const {
  // A route whose object has been destroyed holds null, so a null item would otherwise match it.
  if (!item) return 0;
  for (const auto& route : m_routes) {
    if (route->object == item) return route->id;
  }
  return 0;
}

int Navigator::currentRouteId() const { return m_routes.isEmpty() ? 0 : m_routes.constLast()->id; }

QObject* Navigator::currentItem() const { return m_routes.isEmpty() ? nullptr : m_routes.constLast()->object.data(); }

bool Navigator::isKitDialogShowing() const {
  // Looks at the whole list, so a dialog covered by a later page still counts.
  return std::any_of(m_routes.cbegin(), m_routes.cend(), [](const auto& r) { return r->options.kitDialog; });
}

bool Navigator::isBottomSheetShowing() const {
  return std::any_of(m_routes.cbegin(), m_routes.cend(), [](const auto& r) { return r->options.bottomSheet; });
}

bool Navigator::isKitDialogOnTop() const { return !m_routes.isEmpty() && m_routes.constLast()->options.kitDialog; }

bool Navigator::isBottomSheetOnTop() const { return !m_routes.isEmpty() && m_routes.constLast()->options.bottomSheet; }

bool Navigator::hasPageAbove(int routeId) const {
  const int index = indexOf(routeId);
  if (index < 0) return false;
  // The search starts one past the route itself. With page 1, dialog 2 and page 3 open, the answer
  // is true for 1 and 2 and false for 3.
  return std::any_of(m_routes.cbegin() + index + 1, m_routes.cend(), [](const auto& r) { return !r->isDialog; });
}

QString Navigator::currentRouteName() const {
  return m_routes.isEmpty() ? QString() : m_routes.constLast()->options.name;
}

QStringList Navigator::routeNames() const {
  QStringList names;
  for (const auto& route : m_routes) names.append(route->options.name);
  return names;
}

void Navigator::finish(int routeId, const QVariant& result) {
  const int index = indexOf(routeId);
  // Makes a second finish harmless, so the closing paths and the destroyed handlers can both call
  // it.
  if (index < 0) return;
  // Off the list before anything is emitted, so a slot that opens or closes routes sees the list
  // without this one. The local reference keeps the completion alive while its signal runs.
  const auto route = m_routes.takeAt(index);
  // Pages alone are tracked as leaving. One that ends because it was destroyed has a null pointer
  // by now and is not added.
  if (!route->isDialog && route->object) {
    // Drops the entries of pages destroyed since, so the list does not grow with each page closed.
    m_leaving.removeAll(nullptr);
    m_leaving.append(route->object);
  }
  route->completion->done = true;
  route->completion->result = result;
  Q_EMIT route->completion->finished(result);
  Q_EMIT routeFinished(routeId, result);
  Q_EMIT routesChanged();
}

bool Navigator::isReleasing() const {
  // Covers the stages in turn: the page still exists, then the 300 ms delay runs, then the trim
  // works on its thread.
  return m_releaseTimer.isActive() || *m_trimsRunning > 0 ||
         std::any_of(m_leaving.cbegin(), m_leaving.cend(), [](const QPointer<QObject>& page) { return !page.isNull(); });
}

void Navigator::closeDialog(const Route& route) {
  // Null when the dialog was destroyed before its route was closed.
  if (!route.object) return;
  QMetaObject::invokeMethod(route.object, "close");
  // Deferred to the event loop, since the dialog's own code may still be on the call stack.
  // Without deleteOnRemove the object is left to its owner.
  if (route.options.deleteOnRemove) route.object->deleteLater();
}

void Navigator::dropAll() {
  // Newest first, as if each were dismissed; the host's replace drops the page items.
  while (!m_routes.isEmpty()) {
    // Read afresh on each pass, because slots run by finish() may change the list.
    const auto top = m_routes.constLast();
    finish(top->id, {});
    if (top->isDialog) closeDialog(*top);
  }
}

void Navigator::dropDialogsAbove(int index) {
  // With page 1, dialog 2 and dialog 3 open, index 0 closes 3 and then 2, and stops at length 1. A
  // page above the index ends the loop early.
  while (m_routes.size() > index + 1) {
    const auto top = m_routes.constLast();
    if (!top->isDialog) return;
    finish(top->id, {});
    closeDialog(*top);
  }
}

int Navigator::indexOf(int routeId) const {
  // Positions shift as routes go, so callers keep ids and look the position up when they need it.
  for (int i = 0; i < m_routes.size(); ++i) {
    if (m_routes.at(i)->id == routeId) return i;
  }
  return -1;
}

#include "navigator.moc"
