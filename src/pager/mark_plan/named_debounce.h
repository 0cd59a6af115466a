#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// Timers by name: each call with a name restarts that name's timer, whose action runs when it
// expires. Tests fire a pending name at once instead of waiting.
class NamedDebounce : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  void call(const QString& name, int ms, std::function<void()> action);
  // Runs the pending action of that name now; false when none is pending.
  bool fire(const QString& name);
  [[nodiscard]] bool isPending(const QString& name) const;

private:
  struct Pending {
    std::unique_ptr<QTimer> timer;
    std::function<void()> action;
  };
  QHash<QString, std::shared_ptr<Pending>> m_pending;
};
