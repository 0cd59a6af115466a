#pragma once

#include "base/service/service_interface.h"
#include "recipe_db_v1_to_v2/v1_migration.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>

// Where the migration page finds the version-1 files and the services a run needs. The
// default is the platform documents folder and the program's services; tests provide one.
class V1MigrationSetup : public ServiceInterface<V1MigrationSetup> {
public:
  virtual ~V1MigrationSetup() = default;
  virtual QString v1Root();
  virtual V1MigrationHooks hooks() { return V1MigrationHooks::fromServices(); }
};

// The migration page's state: the page state and its texts, the confirmation dialog, the
// start, retry and skip actions, and the copy of the error text.
class V1MigrationLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "init", "error", "prepare" or "migrating".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(bool isNet READ isNet NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  Q_PROPERTY(bool canSkip READ canSkip NOTIFY changed)
  Q_PROPERTY(bool confirmVisible READ confirmVisible NOTIFY changed)
public:
  explicit V1MigrationLogic(QObject* parent = nullptr);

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

  std::unique_ptr<V1MigrationDriver> m_driver;
  bool m_confirmVisible = false;
};

// The recovery page: the stored version-1 uid, marking the move done, and two exports.
class MigrationRecoverLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString uidText READ uidText CONSTANT)
public:
  explicit MigrationRecoverLogic(QObject* parent = nullptr);
  [[nodiscard]] QString uidText() const { return m_uidText; }
  Q_INVOKABLE void markDone();
  Q_INVOKABLE void shareV1Data();
  Q_INVOKABLE void shareAllData();

private:
  QString m_uidText;
};
