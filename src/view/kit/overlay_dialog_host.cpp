#include "view/kit/overlay_dialog_host.h"
#include "view/kit/dialog_result.h"

#include "app/navigation/navigator.h"
#include "view/widget/desktop_keys.h"

#include <QKeyEvent>
#include <QQuickItem>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// How long one toast shows.
constexpr int kToastMs = 1800;

bool isShown(const QQuickItem* item) { return item->isVisible() && item->isEnabled() && item->opacity() > 0; }

bool isEditableField(const QQuickItem* item) {
  return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
         !item->property("readOnly").toBool();
}

// The first shown item below root, in the order of the visual tree, that matches.
template <typename Match> QQuickItem* firstBelow(QQuickItem* root, const Match& match) {
  for (QQuickItem* child : root->childItems()) {
    if (!isShown(child)) continue;
    if (match(child)) return child;
    if (QQuickItem* found = firstBelow(child, match)) return found;
  }
  return nullptr;
}

// What a click does, for a button the keyboard answers for (Qt 6.4's buttons have no click()).
bool clickButton(QQuickItem* button) {
  return button->isEnabled() && QMetaObject::invokeMethod(button, "clicked");
}

QQuickItem* defaultButton(QQuickItem* route) {
  return firstBelow(route, [](QQuickItem* i) { return i->property("dialogDefault").toBool(); });
}

// A shown default button that waits for a choice (not yet enabled).
bool hasWaitingDefault(QQuickItem* root) {
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible()) continue;
    if (child->property("dialogDefault").toBool() && !child->isEnabled()) return true;
    if (hasWaitingDefault(child)) return true;
  }
  return false;
}

// The dialog route (its frame in the overlay) that holds item, or null.
QQuickItem* routeHolding(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (i->objectName() == u"dialogRoute"_s) return i->parentItem();
  return nullptr;
}

// The first Tab stop inside route from its start (forward) or its end: the window's focus
// chain runs in tree order and wraps round, so walking it from the route itself meets the
// route's first stop going forward and its last going back.
QQuickItem* endStopIn(QQuickItem* route, bool forward) {
  QQuickItem* first = nullptr;
  for (QQuickItem* i = route->nextItemInFocusChain(forward); i && i != route && i != first;
       i = i->nextItemInFocusChain(forward)) {
    if (route->isAncestorOf(i)) return i;
    if (!first) first = i;
  }
  return nullptr;
}
}  // namespace

// Stands for one kit dialog in the navigator: the navigator closes a dialog route by calling
// close() on its object.
class KitDialogRouteToken : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  std::function<void()> onClose;
  Q_INVOKABLE void close() {
    if (onClose) onClose();
  }
};

DialogRouteModel::DialogRouteModel(OverlayDialogHost* host) : QAbstractListModel(host), m_host(host) {}

int DialogRouteModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_host->m_routes.size());
}

QVariant DialogRouteModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_host->m_routes.size()) return {};
  const OverlayDialogHost::Entry& e = m_host->m_routes.at(index.row());
  switch (role) {
  case RouteIdRole: return e.id;
  case ComponentRole: return e.route.component;
  case PropertiesRole: return e.route.properties;
  case CoveredRole: return m_host->m_navigator && e.navRoute != 0 && m_host->m_navigator->hasPageAbove(e.navRoute);
  default: return {};
  }
}

QHash<int, QByteArray> DialogRouteModel::roleNames() const {
  return {{RouteIdRole, "routeId"},
          {ComponentRole, "component"},
          {PropertiesRole, "routeProperties"},
          {CoveredRole, "covered"}};
}

void DialogRouteModel::beginAppend() {
  const int row = int(m_host->m_routes.size());
  beginInsertRows({}, row, row);
}

void DialogRouteModel::coverChanged() {
  if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {CoveredRole});
}

OverlayDialogHost::OverlayDialogHost(QObject* parent) : DialogHost(parent) {
  m_toastTimer.setSingleShot(true);
  m_toastTimer.setInterval(kToastMs);
  connect(&m_toastTimer, &QTimer::timeout, this, &OverlayDialogHost::finishToast);
  m_snackTimer.setSingleShot(true);
  connect(&m_snackTimer, &QTimer::timeout, this, &OverlayDialogHost::closeShowingSnack);
  m_pageSnackTimer.setSingleShot(true);
  connect(&m_pageSnackTimer, &QTimer::timeout, this, &OverlayDialogHost::hidePageSnack);
  connect(this, &OverlayDialogHost::routesChanged, this, &OverlayDialogHost::updateShowing);
}

void OverlayDialogHost::updateShowing() {
  if (showing() == m_showing) return;
  m_showing = !m_showing;
  Q_EMIT showingChanged();
}

OverlayDialogHost::~OverlayDialogHost() {
  detach();
  if (m_navigator && m_backInterceptor) m_navigator->removeBackInterceptor(m_backInterceptor);
}

void OverlayDialogHost::setNavigator(Navigator* navigator) {
  if (navigator == m_navigator) return;
  if (m_navigator) {
    disconnect(m_navigator, nullptr, this, nullptr);
    if (m_backInterceptor) m_navigator->removeBackInterceptor(m_backInterceptor);
  }
  m_navigator = navigator;
  m_backInterceptor = 0;
  if (navigator) {
    connect(navigator, &Navigator::routeFinished, this, &OverlayDialogHost::navigatorRouteFinished);
    connect(navigator, &Navigator::routesChanged, this, [this] {
      m_model.coverChanged();
      updateShowing();
    });
    // Back closes a showing (or waiting) overlay snack bar and does nothing else.
    m_backInterceptor = navigator->addBackInterceptor([this] {
      if (!hasOverlaySnack()) return false;
      closeShowingSnack();
      return true;
    });
  }
  Q_EMIT navigatorChanged();
}

int OverlayDialogHost::indexOfEntry(int routeId) const {
  for (qsizetype i = 0; i < m_routes.size(); ++i)
    if (m_routes[i].id == routeId) return int(i);
  return -1;
}

void OverlayDialogHost::attach() {
  m_attached = true;
  if (m_kit) m_kit->setHost(this);
}

void OverlayDialogHost::detach() {
  if (!m_attached) return;
  m_attached = false;
  if (m_kit) m_kit->releaseHost(this);
}

void OverlayDialogHost::setKit(DialogKit* kit) {
  if (kit == m_kit) return;
  if (m_kit && m_attached) m_kit->releaseHost(this);
  m_kit = kit;
  if (m_kit && m_attached) m_kit->setHost(this);
  Q_EMIT kitChanged();
}

int OverlayDialogHost::push(const Route& route) {
  const int id = m_nextId++;
  QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
  Entry entry{id, route, 0, focused, DesktopKeys::showsRing(focused)};
  if (Navigator* nav = navigator()) {
    // Owned by this host: a host that goes takes its routes out of the navigator.
    auto* token = new KitDialogRouteToken(this);
    token->onClose = [this, id] { removeLocal(id, {}); };
    NavigatorRouteOptions options;
    options.kitDialog = route.kitRoute;
    options.bottomSheet = route.bottomSheet;
    options.blocksBack = route.blocksBack;
    entry.navRoute = nav->openDialog(token, options);
  }
  m_model.beginAppend();
  m_routes.append(entry);
  m_model.endAppend();
  Q_EMIT routesChanged();
  return id;
}

bool OverlayDialogHost::remove(int routeId, const QVariant& result) {
  const int index = indexOfEntry(routeId);
  if (index < 0) return false;
  const int navRoute = m_routes.at(index).navRoute;
  // The navigator finishes the route with the result and tells us (navigatorRouteFinished).
  if (m_navigator && navRoute != 0 && m_navigator->isActive(navRoute))
    return m_navigator->removeRoute(navRoute, result);
  return removeLocal(routeId, result);
}

bool OverlayDialogHost::removeLocal(int routeId, const QVariant& given) {
  const int index = indexOfEntry(routeId);
  if (index < 0) return false;
  // Every close passes here, from QML or from C++: its caller reads plain data.
  const QVariant result = dialog_result::plain(given);
  const QPointer<QQuickItem> focusBefore = m_routes.at(index).focusBefore;
  const bool ringBefore = m_routes.at(index).ringBefore;
  // The route's own frame, while the keyboard is still in it.
  QPointer<QQuickItem> closing;
  if (QQuickItem* route = routeHolding(m_window ? m_window->activeFocusItem() : nullptr);
      route && route->property("routeId").toInt() == routeId)
    closing = route;
  m_model.beginRemove(index);
  m_routes.removeAt(index);
  m_model.endRemove();
  Q_EMIT routesChanged();
  // Before the caller hears the result: what it opens or focuses next wins.
  DesktopKeys::giveFocusBack(focusBefore, closing, ringBefore);
  Q_EMIT routeClosed(routeId, result);
  return true;
}

void OverlayDialogHost::navigatorRouteFinished(int navRoute, const QVariant& result) {
  for (const Entry& e : m_routes) {
    if (e.navRoute == navRoute) {
      removeLocal(e.id, result);
      return;
    }
  }
}

int OverlayDialogHost::topRouteId() const {
  if (m_navigator) {
    const int top = m_navigator->currentRouteId();
    for (const Entry& e : m_routes)
      if (e.navRoute != 0 && e.navRoute == top) return e.id;
    // Entries made before a navigator was there (none in the program) stay local.
    return (!m_routes.isEmpty() && m_routes.last().navRoute == 0) ? m_routes.last().id : -1;
  }
  return m_routes.isEmpty() ? -1 : m_routes.last().id;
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

bool OverlayDialogHost::isKitDialogOnTop() const {
  const int top = topRouteId();
  return top >= 0 && m_routes.at(indexOfEntry(top)).route.kitRoute;
}

bool OverlayDialogHost::isBottomSheetOnTop() const {
  const int top = topRouteId();
  return top >= 0 && m_routes.at(indexOfEntry(top)).route.bottomSheet;
}

void OverlayDialogHost::back(const QVariant& result) {
  if (Navigator* nav = navigator()) {
    nav->back(result);
    return;
  }
  if (hasOverlaySnack()) {
    closeShowingSnack();
    return;
  }
  if (m_routes.isEmpty() || m_routes.last().route.blocksBack) return;
  remove(m_routes.last().id, result);
}

bool OverlayDialogHost::closeTopDialog(const QVariant& result) {
  const int top = topRouteId();
  const int index = indexOfEntry(top);
  if (index < 0 || m_routes.at(index).route.blocksBack) return false;
  return remove(top, result);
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

bool OverlayDialogHost::enterPressed(QQuickItem* route) {
  if (!route) return false;
  QQuickItem* focused = route->window() ? route->window()->activeFocusItem() : nullptr;
  if (focused && route->isAncestorOf(focused)) {
    // A check box or switch keeps Space for itself; Enter still confirms the dialog.
    if (focused->inherits("QQuickAbstractButton") && !focused->property("checkable").toBool())
      return clickButton(focused);
  }
  if (QQuickItem* content = firstBelow(route, [](QQuickItem* i) {
        return i->metaObject()->indexOfMethod("accept()") >= 0 && !i->inherits("QQuickTextInput");
      }))
    return QMetaObject::invokeMethod(content, "accept");
  if (QQuickItem* button = defaultButton(route)) return clickButton(button);
  return false;
}

qreal OverlayDialogHost::snackTopClearOfControls(QQuickItem* layer, qreal x, qreal y, qreal width,
                                                 qreal height) const {
  if (!layer || !layer->window()) return y;
  QQuickItem* root = layer->window()->contentItem();
  // The lowest bottom edge, in the layer, of a shown and enabled button the area covers.
  const auto coveredBottom = [&](const QRectF& area) {
    qreal bottom = -1;
    QList<QQuickItem*> stack{root};
    while (!stack.isEmpty()) {
      QQuickItem* i = stack.takeLast();
      if (i == layer || !i->isVisible() || i->opacity() <= 0) continue;
      if (i->inherits("QQuickAbstractButton") && i->isEnabled()) {
        const QRectF box = i->mapRectToItem(layer, QRectF(0, 0, i->width(), i->height()));
        if (box.intersects(area)) bottom = std::max(bottom, box.bottom());
      }
      stack << i->childItems();
    }
    return bottom;
  };
  qreal top = y;
  // A few steps: the place below one button may hold another.
  for (int step = 0; step < 3; ++step) {
    const qreal bottom = coveredBottom(QRectF(x, top, width, height));
    if (bottom < 0) return top;
    top = bottom + 8;
    if (top + height > layer->height() / 2) return y;
  }
  return y;
}

void OverlayDialogHost::placeFocus(QQuickItem* route) {
  if (!route || !route->window()) return;
  if (QQuickItem* field = firstBelow(route, isEditableField)) {
    field->forceActiveFocus(Qt::PopupFocusReason);
    return;
  }
  // Given as by the keyboard, so the button shows its ring: Enter is known to click it.
  if (QQuickItem* button = defaultButton(route)) {
    button->forceActiveFocus(Qt::TabFocusReason);
    return;
  }
  // The default button waits for a choice: the keyboard starts on the first one to make (the
  // first check box of a list to tick), not on whatever button stands above it.
  if (hasWaitingDefault(route)) {
    if (QQuickItem* choice = firstBelow(route, [](QQuickItem* i) {
          return i->inherits("QQuickAbstractButton") && i->property("checkable").toBool() && i->activeFocusOnTab();
        })) {
      choice->forceActiveFocus(Qt::TabFocusReason);
      return;
    }
  }
  // A list of choices starts on its first one.
  if (QQuickItem* first = firstBelow(route, [](QQuickItem* i) {
        return i->activeFocusOnTab() ||
               (i->inherits("QQuickAbstractButton") && !i->property("checkable").toBool());
      })) {
    first->forceActiveFocus(Qt::TabFocusReason);
    return;
  }
  route->forceActiveFocus(Qt::PopupFocusReason);
}

void OverlayDialogHost::hold(QTimer& timer, int& leftMs, bool held) {
  if (held) {
    if (leftMs < 0) leftMs = timer.isActive() ? timer.remainingTime() : 0;
    timer.stop();
    return;
  }
  if (leftMs < 0) return;
  timer.start(std::max(leftMs, kSnackAfterHoverMs));
  leftMs = -1;
}

void OverlayDialogHost::holdSnack(bool held) {
  if (!m_snacks.isEmpty() && m_snacks.first().value(u"displayMs"_s, 2000).toInt() > 0)
    hold(m_snackTimer, m_snackLeftMs, held);
}

void OverlayDialogHost::holdPageSnack(bool held) {
  if (!m_pageSnack.isEmpty()) hold(m_pageSnackTimer, m_pageSnackLeftMs, held);
}

void OverlayDialogHost::enqueueSnack(const QVariantMap& bar) {
  m_snacks.append(bar);
  if (m_snacks.size() == 1) startSnack();
}

void OverlayDialogHost::startSnack() {
  m_snackTimer.stop();
  m_snackLeftMs = -1;
  if (m_snacks.isEmpty()) {
    Q_EMIT snackChanged();
    return;
  }
  // A bar of no time of its own stays until it is dismissed.
  if (const int ms = m_snacks.first().value(u"displayMs"_s, 2000).toInt(); ms > 0) m_snackTimer.start(ms);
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
  m_pageSnackLeftMs = -1;
  m_pageSnackTimer.start(bar.value(u"displayMs"_s, 2000).toInt());
  Q_EMIT pageSnackChanged();
}

void OverlayDialogHost::hidePageSnack() {
  m_pageSnackTimer.stop();
  m_pageSnackLeftMs = -1;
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

void OverlayDialogHost::enqueueToast(const QString& text) {
  Navigator* nav = navigator();
  m_toasts.append({text, nav ? nav->currentRouteId() : 0});
  if (m_toasts.size() == 1) startToast();
}

void OverlayDialogHost::startToast() {
  // One whose page (or dialog) has gone by its turn is dropped.
  while (!m_toasts.isEmpty() && m_toasts.first().context != 0 &&
         (!m_navigator || !m_navigator->isActive(m_toasts.first().context)))
    m_toasts.removeFirst();
  if (m_toasts.isEmpty())
    m_toastTimer.stop();
  else
    m_toastTimer.start();
  Q_EMIT toastChanged();
}

void OverlayDialogHost::finishToast() {
  if (m_toasts.isEmpty()) return;
  m_toasts.removeFirst();
  startToast();
}

QVariantList OverlayDialogHost::routes() const {
  QVariantList out;
  for (const Entry& e : m_routes) {
    out.append(QVariantMap{{u"routeId"_s, e.id},
                           {u"component"_s, e.route.component},
                           {u"properties"_s, e.route.properties},
                           {u"barrierDismissible"_s, e.route.barrierDismissible},
                           {u"blocksBack"_s, e.route.blocksBack},
                           {u"bottomSheet"_s, e.route.bottomSheet},
                           {u"covered"_s, m_navigator && e.navRoute != 0 && m_navigator->hasPageAbove(e.navRoute)}});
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
  if (m_window) m_window->removeEventFilter(this);
  m_window = w;
  if (m_window) m_window->installEventFilter(this);
  Q_EMIT windowChanged();
}

bool OverlayDialogHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
      (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return false;
  QQuickItem* focused = m_window->activeFocusItem();
  QQuickItem* route = routeHolding(focused);
  // Only the dialog on top, uncovered, holds the keys; a text area that takes Tab as text keeps it.
  if (!route || !route->hasFocus() || (focused->inherits("QQuickTextEdit") && !focused->activeFocusOnTab()))
    return false;
  const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
  QQuickItem* next = focused->nextItemInFocusChain(forward);
  if (next && next != focused && route->isAncestorOf(next)) return false;
  if (QQuickItem* wrap = endStopIn(route, forward); wrap && wrap != focused)
    wrap->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

#include "overlay_dialog_host.moc"
