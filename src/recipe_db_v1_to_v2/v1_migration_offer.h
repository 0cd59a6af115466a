#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// The start page's migration loop: while version-1 data waits to be moved, open the
// migration page and wait until it is closed, then look again.
class V1MigrationOffer {
public:
  // Opens the migration page and completes when it is closed.
  using PageOpener = std::function<QCoro::Task<void>()>;

  V1MigrationOffer(QString v1RootPath, PageOpener openPage)
      : m_root(std::move(v1RootPath)), m_open(std::move(openPage)) {}

  [[nodiscard]] bool hasV1DataToMigrate() const;
  QCoro::Task<void> run();

private:
  QString m_root;
  PageOpener m_open;
};
