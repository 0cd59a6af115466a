#include "view/kit/overlay_dialog_host.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

OverlayDialogHost::OverlayDialogHost(QObject* parent) : DialogHost(parent) {
  m_snackTimer.setSingleShot(true);
  connect(&m_snackTimer, &QTimer::timeout, this, &OverlayDialogHost::closeShowingSnack);
  m_pageSnackTimer.setSingleShot(true);
  connect(&m_pageSnackTimer, &QTimer::timeout, this, &OverlayDialogHost::hidePageSnack);
}

OverlayDialogHost::~OverlayDialogHost() { detach(); }

void OverlayDialogHost::attach() {
  auto& registry = ServiceRegistry::global();
  registry.remove<DialogHost>({}, true);
  // The QML layer owns this object; the registry only points at it.
  registry.put<DialogHost>(std::shared_ptr<DialogHost>(this, [](DialogHost*) {}), {}, true);
  m_attached = true;
}

void OverlayDialogHost::detach() {
  if (!m_attached) return;
  m_attached = false;
  auto& registry = ServiceRegistry::global();
  if (registry.isRegistered<DialogHost>() && registry.find<DialogHost>().get() == this)
    registry.remove<DialogHost>({}, true);
}

int OverlayDialogHost::push(const Route& route) {
  const int id = m_nextId++;
  m_routes.append({id, route});
  Q_EMIT routesChanged();
  return id;
}

bool OverlayDialogHost::remove(int routeId, const QVariant& result) {
  for (qsizetype i = 0; i < m_routes.size(); ++i) {
    if (m_routes[i].id != routeId) continue;
    m_routes.removeAt(i);
    Q_EMIT routesChanged();
    Q_EMIT routeClosed(routeId, result);
    return true;
  }
  return false;
}

int OverlayDialogHost::routeForKey(const QString& key) const {
  if (key.isEmpty()) return -1;
  for (const Entry& e : m_routes)
    if (e.route.key == key) return e.id;
  return -1;
}

bool OverlayDialogHost::isActive(int routeId) const {
  return std::any_of(m_routes.begin(), m_routes.end(), [routeId](const Entry& e) { return e.id == routeId; });
}

bool OverlayDialogHost::isKitDialogOnTop() const { return !m_routes.isEmpty() && m_routes.last().route.kitRoute; }
bool OverlayDialogHost::isBottomSheetOnTop() const { return !m_routes.isEmpty() && m_routes.last().route.bottomSheet; }

void OverlayDialogHost::back(const QVariant& result) {
  if (hasOverlaySnack()) {
    closeShowingSnack();
    return;
  }
  if (m_routes.isEmpty() || m_routes.last().route.blocksBack) return;
  remove(m_routes.last().id, result);
}

void OverlayDialogHost::barrierTapped(int routeId) {
  for (const Entry& e : m_routes)
    if (e.id == routeId && e.route.barrierDismissible) {
      remove(routeId, {});
      return;
    }
}

void OverlayDialogHost::escapePressed(int routeId) {
  for (const Entry& e : m_routes)
    if (e.id == routeId && !e.route.blocksBack && e.route.escapeCloses) {
      remove(routeId, {});
      return;
    }
}

void OverlayDialogHost::enqueueSnack(const QVariantMap& bar) {
  m_snacks.append(bar);
  if (m_snacks.size() == 1) startSnack();
}

void OverlayDialogHost::startSnack() {
  m_snackTimer.stop();
  if (m_snacks.isEmpty()) {
    Q_EMIT snackChanged();
    return;
  }
  m_snackTimer.start(m_snacks.first().value(u"displayMs"_s, 2000).toInt());
  Q_EMIT snackChanged();
}

void OverlayDialogHost::closeShowingSnack() {
  if (m_snacks.isEmpty()) return;
  m_snacks.removeFirst();
  startSnack();
}

void OverlayDialogHost::clearSnacks() {
  if (m_snacks.isEmpty()) return;
  m_snacks.clear();
  startSnack();
}

void OverlayDialogHost::showPageSnack(const QVariantMap& bar) {
  m_pageSnack = bar;
  m_pageSnackTimer.start(bar.value(u"displayMs"_s, 2000).toInt());
  Q_EMIT pageSnackChanged();
}

void OverlayDialogHost::hidePageSnack() {
  m_pageSnackTimer.stop();
  if (m_pageSnack.isEmpty()) return;
  m_pageSnack.clear();
  Q_EMIT pageSnackChanged();
}

void OverlayDialogHost::afterNextFrame(std::function<void()> fn) {
  if (!m_window || !m_window->isExposed()) {
    QTimer::singleShot(0, this, std::move(fn));
    return;
  }
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(
      m_window, &QQuickWindow::frameSwapped, this,
      [connection, fn = std::move(fn)] {
        QObject::disconnect(*connection);
        fn();
      },
      Qt::QueuedConnection);
  m_window->update();
}

QVariantList OverlayDialogHost::routes() const {
  QVariantList out;
  for (const Entry& e : m_routes) {
    out.append(QVariantMap{{u"routeId"_s, e.id},
                           {u"component"_s, e.route.component},
                           {u"properties"_s, e.route.properties},
                           {u"barrierDismissible"_s, e.route.barrierDismissible},
                           {u"blocksBack"_s, e.route.blocksBack},
                           {u"bottomSheet"_s, e.route.bottomSheet}});
  }
  return out;
}

void OverlayDialogHost::setWidth(qreal w) {
  if (qFuzzyCompare(w, m_width)) return;
  m_width = w;
  Q_EMIT widthChanged();
}

void OverlayDialogHost::setWindow(QQuickWindow* w) {
  if (w == m_window) return;
  m_window = w;
  Q_EMIT windowChanged();
}
