#pragma once

#include "data/info/update_info.h"
#include "data/net/result.h"
#include "pager/home_card/home_card_rules.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The update card's state: an offer of a newer build from the server (asked once per run)
// or, after the program was updated, the what's-new entry of this build, shown during the
// run that first showed it and cleared at the first check of a later run or day.
class KVData;
class Links;
class MainShellPorts;

class UpdateCardLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the card page makes its update card's logic")
  Q_PROPERTY(ShowType showType READ showType NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subTitle READ subTitle NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
  Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
  Q_PROPERTY(QString updateOkTitle READ updateOkTitle NOTIFY changed)
  Q_PROPERTY(QString updateOkContent READ updateOkContent NOTIFY changed)
public:
  enum class ShowType { hide, update, updateOk };
  Q_ENUM(ShowType)
  enum class StateType { init, loading, newVersion };

  // Where the checks reach out; the defaults use the program's services.
  struct Ports {
    std::function<QCoro::Task<Result<UpdateInfo>>()> fetch;
    std::function<void(const UpdateInfo&)> forceUpdate;
    std::function<bool(const QString&)> openUrl;
    // The what's-new file; unreadable when it cannot be opened.
    QString logPath;
    int buildNumber = 0;
    QString versionName;
    // This run's id and today's date.
    std::function<qint64()> runId;
    std::function<QDate()> today;
    // The device settings that keep what was shown and closed; without them nothing is
    // checked or kept.
    KVData* settings = nullptr;
  };
  // The download link opens through the window's links.
  static Ports programPorts(MainShellPorts& ports, Links* links);

  // Without its outside parts the logic never asks the server (tests, the gallery).
  explicit UpdateCardLogic(QObject* parent = nullptr);
  explicit UpdateCardLogic(Ports deps, QObject* parent = nullptr);
  // The session's one, kept by the ports: made and started at the first ask.
  static UpdateCardLogic* sessionLogic(MainShellPorts& ports, Links* links);

  // Both checks, one after the other: the what's-new card, then the notice query (skipped
  // when the what's-new file is unusable).
  QCoro::Task<void> initUpdateInfo();

  [[nodiscard]] ShowType showType() const { return m_showType; }
  [[nodiscard]] StateType state() const { return m_state; }
  [[nodiscard]] const std::optional<UpdateInfo>& updateInfo() const { return m_updateInfo; }
  [[nodiscard]] const std::optional<ShowUpdateInfo>& showUpdateInfo() const { return m_showInfo; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString subTitle() const;
  [[nodiscard]] QString buttonText() const;
  [[nodiscard]] bool hasLink() const;
  [[nodiscard]] QString updateOkTitle() const;
  [[nodiscard]] QString updateOkContent() const;

  Q_INVOKABLE void closeUpdateClick();
  Q_INVOKABLE void toUpdateClick();
  Q_INVOKABLE void showUpdateOkCardCloseClick();

  // The two steps (public for tests).
  void checkUpdateAppOk();
  QCoro::Task<void> updateApp();

Q_SIGNALS:
  void changed();

private:
  void setShowType(ShowType type);
  void clearUpdateOk();
  void storeClosedCode();

  Ports m_deps;
  ShowType m_showType = ShowType::hide;
  StateType m_state = StateType::init;
  std::optional<UpdateInfo> m_updateInfo;
  std::optional<ShowUpdateInfo> m_showInfo;
};
