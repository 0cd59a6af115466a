#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Tab and Shift+Tab for a list that makes only the rows it shows: a key press while the focus
// is inside `view` is first offered to the view's `tabPast(from, forward)` function, which
// moves the focus itself (to a row not made yet) and returns true, or leaves the key to the
// window's focus chain. The window's own Tab handling would take the key before any item
// around the focused one saw it.
class ListTabOrder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
public:
  explicit ListTabOrder(QObject* parent = nullptr);
  ~ListTabOrder() override;

  [[nodiscard]] QQuickItem* view() const { return m_view; }
  void setView(QQuickItem* view);

  bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
  void viewChanged();

private:
  void watch(QQuickWindow* window);

  QPointer<QQuickItem> m_view;
  QPointer<QQuickWindow> m_window;
  QMetaObject::Connection m_windowChange;
};
