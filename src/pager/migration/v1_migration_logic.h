#pragma once

#include "app/shell/main_shell_ports.h"
#include "recipe_db_v1_to_v2/v1_migration.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>

// The migration page's state: the page state and its texts, the confirmation dialog, the
// start, retry and skip actions, and the copy of the error text.
class V1MigrationLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Where the version-1 files are and what a move needs; the screen's clipboard.
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  // "init", "error", "prepare" or "migrating".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(bool isNet READ isNet NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  Q_PROPERTY(bool canSkip READ canSkip NOTIFY changed)
  Q_PROPERTY(bool confirmVisible READ confirmVisible NOTIFY changed)
public:
  explicit V1MigrationLogic(QObject* parent = nullptr);
  explicit V1MigrationLogic(MainShellPorts* ports, QObject* parent = nullptr);
  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  // Takes the ports and makes the run over their version-1 folder and hooks.
  void setPorts(MainShellPorts* ports);

  [[nodiscard]] QString state() const;
  [[nodiscard]] bool isNet() const { return m_driver->migrationType() == MigrationType::net; }
  [[nodiscard]] QString errorText() const;
  [[nodiscard]] QString progressText() const { return m_driver->progressText().value_or(QString()); }
  [[nodiscard]] bool canSkip() const { return m_driver->canSkip(); }
  [[nodiscard]] bool confirmVisible() const { return m_confirmVisible; }
  [[nodiscard]] V1MigrationDriver& driver() { return *m_driver; }

  // The initialisation, started by the page after its first frame.
  Q_INVOKABLE void begin();
  // The start button: the confirmation first for an account, else a run at once.
  Q_INVOKABLE void start();
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancelConfirm();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void skip();
  Q_INVOKABLE void copyErrorText();

Q_SIGNALS:
  void changed();
  void closeRequested();

private:
  void run();
  void makeDriver(QString v1Root, V1MigrationPorts hooks);

  MainShellPorts* m_ports = nullptr;
  std::unique_ptr<V1MigrationDriver> m_driver;
  bool m_confirmVisible = false;
};

// The recovery page: the stored version-1 uid, marking the move done, and two exports.
class MigrationRecoverLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The settings holding the version-1 account and the done flag.
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  Q_PROPERTY(QString uidText READ uidText NOTIFY changed)
public:
  explicit MigrationRecoverLogic(QObject* parent = nullptr);
  explicit MigrationRecoverLogic(MainShellPorts* ports, QObject* parent = nullptr);
  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  // Takes the ports and reads the stored version-1 account.
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] QString uidText() const { return m_uidText; }
  Q_INVOKABLE void markDone();
  Q_INVOKABLE void shareV1Data();
  Q_INVOKABLE void shareAllData();

Q_SIGNALS:
  void changed();

private:
  MainShellPorts* m_ports = nullptr;
  QString m_uidText;
};
