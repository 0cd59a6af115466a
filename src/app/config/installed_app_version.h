#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

// The installed program's version as read in stage "installed_app_version".
struct InstalledAppVersion {
  QString versionName;     // trimmed, never empty
  qint64 buildNumber = 0;  // > 0

  // What the platform's package reader answers, texts as given.
  struct PackageInfo {
    QString version;
    QString buildNumber;
  };
  using Loader = std::function<QCoro::Task<PackageInfo>()>;

  // Thrown for an empty version name or a build number that is not a positive number.
  class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };
  class TimeoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };

  // Calls the loader and waits for it at most `timeout`; validates the answer.
  static QCoro::Task<InstalledAppVersion> load(Loader loader,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The validation alone.
  static InstalledAppVersion fromPackageInfo(const PackageInfo& info);
  // A loader over the values the build put into the executable.
  static Loader buildLoader(QString version, QString buildNumber);
};
