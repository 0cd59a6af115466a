#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// What the dialog kit needs of the navigation service: dialog routes above the pages, the
// kit-dialog and bottom-sheet flags, back, and the queue of overlay snack bars. The
// overlay host implements it over a QML layer; the navigator can take its place.
class DialogHost : public QObject {
  Q_OBJECT
public:
  struct Route {
    QUrl component;            // the QML content
    QVariantMap properties;    // set on the content when it is made
    bool kitRoute = false;     // one of the kit's own dialog routes (sets the flag)
    bool bottomSheet = false;  // the modal bottom-sheet route
    bool barrierDismissible = true;
    bool blocksBack = false;   // back and Esc leave it
    bool escapeCloses = true;  // Esc pops it (unless it blocks back)
    QString key;               // found again by a loading handle
  };

  using QObject::QObject;
  ~DialogHost() override = default;

  virtual int push(const Route& route) = 0;
  // Removes the route wherever it stands; its result is `result`. False when not active.
  virtual bool remove(int routeId, const QVariant& result = {}) = 0;
  [[nodiscard]] virtual int routeForKey(const QString& key) const = 0;  // -1: none
  [[nodiscard]] virtual int topRouteId() const = 0;                     // -1: none
  [[nodiscard]] virtual bool isActive(int routeId) const = 0;
  [[nodiscard]] virtual bool isKitDialogOnTop() const = 0;
  [[nodiscard]] virtual bool isBottomSheetOnTop() const = 0;
  // Closes a showing overlay snack bar when one shows or waits; else pops the top route
  // unless it blocks back.
  virtual void back(const QVariant& result = {}) = 0;
  // Closes the top dialog unless it blocks back, whatever snack bar shows (a dialog's own
  // cancel or done); false when no dialog is on top.
  virtual bool closeTopDialog(const QVariant& result = {}) {
    (void)result;
    return false;
  }
  [[nodiscard]] virtual qreal windowWidth() const = 0;
  // Overlay snack bars: one queue, one at a time.
  virtual void enqueueSnack(const QVariantMap& bar) = 0;
  [[nodiscard]] virtual bool hasOverlaySnack() const = 0;
  virtual void closeShowingSnack() = 0;
  virtual void clearSnacks() = 0;
  // The overlay bar showing now (empty: none).
  [[nodiscard]] virtual QVariantMap showingSnack() const { return {}; }
  // The narrow window's page snack bar: replaces the one showing.
  virtual void showPageSnack(const QVariantMap& bar) = 0;
  // Runs fn once the next frame has been drawn.
  virtual void afterNextFrame(std::function<void()> fn) = 0;
  // Toasts: one queue, each shown 1.8 s; one whose page has gone by its turn is dropped.
  virtual void enqueueToast(const QString& text) = 0;

Q_SIGNALS:
  void routeClosed(int routeId, const QVariant& result);
};

