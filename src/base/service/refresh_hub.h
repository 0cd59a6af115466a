#pragma once

#include <QObject>
#include <QString>

// Carries the rebuild ids ("TAG_TODO_LIST:<uid>", list names, …) from the state holders to
// whatever shows them, so a change is announced once and every view listening rebuilds.
class RefreshHub : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  void refresh(const QString& id) { Q_EMIT refreshed(id); }

Q_SIGNALS:
  void refreshed(const QString& id);
};
