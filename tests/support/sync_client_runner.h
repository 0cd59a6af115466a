/*
 * Starts the client program as a child process for each call, waits in a nested event loop, then
 * collects its exit status and output. The loop matters: a blocking wait would stop a server
 * living in this thread from answering the child. The runner keeps no state between calls, so what
 * a client remembers lives in its data folder, chosen by name.
 */
#pragma once

#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

// Runs the sync_client program (one data folder per client name) against an API base while
// the test process keeps serving it.
class SyncClientRunner {
public:
  struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
  };
  SyncClientRunner(QString program, QString dataRoot, QString api)
      : m_program(std::move(program)), m_dataRoot(std::move(dataRoot)), m_api(std::move(api)) {}

  Run client(const QString& name, const QStringList& args, int timeoutMs = 120000) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeps the child from inheriting the caller's session bus address.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    p.setProcessEnvironment(env);
    p.start(m_program, QStringList{QStringLiteral("--data"), m_dataRoot + QLatin1Char('/') + name,
                                   QStringLiteral("--api"), m_api} +
                           args);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's receiver, so a timer still pending when this call returns cannot
    // reach a destroyed loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A process that is already over sends no further finished signal, and the loop would then
    // last until the timer.
    if (p.state() != QProcess::NotRunning) loop.exec();
    Run r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
  }
  // True on exit status 0; otherwise the error output is logged.
  bool ok(const QString& name, const QStringList& args, int timeoutMs = 120000) const {
    const Run r = client(name, args, timeoutMs);
    if (r.status != 0)
      qWarning("%s %s failed: %s", qPrintable(name), qPrintable(args.join(QLatin1Char(' '))), r.err.constData());
    return r.status == 0;
  }

private:
  QString m_program, m_dataRoot, m_api;
};
