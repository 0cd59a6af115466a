#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>

// What the page-view module offers: Qt value types, virtual calls and callbacks only, so the
// module links Qt WebEngine and nothing of the program, and the program links no Qt WebEngine.
// The program loads the module when the first page needs its scripts run.

// How a load of the main frame ended.
struct ScriptPageLoad {
  enum class Status { succeeded, httpError, failed };
  QUrl url;
  Status status = Status::succeeded;
  int httpStatus = 0;  // httpError
  QString error;       // failed
};

// One page without a window that runs its scripts, in an off-the-record profile of its own.
class ScriptPage {
public:
  virtual ~ScriptPage() = default;
  virtual void load(const QUrl& address, const QMap<QString, QString>& headers,
                    const std::optional<QString>& userAgent) = 0;
  // done gets the script's value (invalid when it gave none), later, on the main thread.
  virtual void runScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The module's root object.
class ScriptPageMaker {
public:
  virtual ~ScriptPageMaker() = default;
  // loadEnded hears each ended load of the page's main frame while the page lives.
  virtual std::unique_ptr<ScriptPage> makePage(std::function<void(const ScriptPageLoad&)> loadEnded) = 0;
};

#define SAVORLARK_SCRIPT_PAGE_MAKER_IID "app.savorlark.ScriptPageMaker/1"
Q_DECLARE_INTERFACE(ScriptPageMaker, SAVORLARK_SCRIPT_PAGE_MAKER_IID)
