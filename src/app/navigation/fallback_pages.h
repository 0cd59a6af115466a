#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

// The work a loading page runs once after its first frame (sign-out gives it).
class LoadingWork : public QObject {
  Q_OBJECT
public:
  explicit LoadingWork(std::function<QCoro::Task<void>()> work, QObject* parent = nullptr)
      : QObject(parent), onStart(std::move(work)) {}
  std::function<QCoro::Task<void>()> onStart;
};

// Opening the full-screen pages that stand in when the normal screens cannot be shown.
namespace FallbackPages {
// Replaces every page by a loading page that runs onStart once; onStart navigates away.
int openLoading(std::function<QCoro::Task<void>()> onStart);
// Replaces every page by the forced-update wall (no back).
int openForceUpdate();
// Pushes the error page for a failed part of the screen.
QCoro::Task<QVariant> openError(const QString& error, const QString& stackTrace);
}  // namespace FallbackPages
