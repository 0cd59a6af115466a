#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

// Hands the wheel turned over it (a narrow page's side margins) to the first Flickable in
// `content`, as if the pointer were over it, so the page scrolls wherever the pointer is.
class MarginWheelArea : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* content READ content WRITE setContent NOTIFY contentChanged)
public:
  explicit MarginWheelArea(QQuickItem* parent = nullptr);
  [[nodiscard]] QQuickItem* content() const { return m_content; }
  void setContent(QQuickItem* content);
  // The first shown Flickable below root, in the order of the visual tree; null if none.
  [[nodiscard]] static QQuickItem* firstFlickable(QQuickItem* root);

Q_SIGNALS:
  void contentChanged();

protected:
  void wheelEvent(QWheelEvent* event) override;

private:
  QPointer<QQuickItem> m_content;
};
