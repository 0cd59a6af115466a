/*
 * Test doubles for the account pages: a timer driven by hand, and account calls that are noted
 * down and answered from queues. A test fills the queues, runs a page's task, then compares the
 * calls and arguments lists, whose entries stand at the same index for the same call. The timer
 * leaves its callback in a std::function owned by the test, so running that function is one tick,
 * and finding it empty means that no timer runs.
 */
#pragma once

#include "holder_fixture.h"  // RecordingAnalytics
#include "controller/i_analytics_recorder.h"
#include "main_shell_fakes.h"
#include "pager/login/account_ports.h"
#include "pager/login/account_rules.h"

#include <QStringList>

#include <functional>

// A timer the test fires by hand.
class ManualTimer : public PeriodicTimer {
public:
  // The target is borrowed and must outlive the timer.
  explicit ManualTimer(std::function<void()>* fire) : m_fire(fire) {}
  void start(std::function<void()> onTick) override {
    *m_fire = std::move(onTick);
    ++starts;
  }
  // Destroys the stored callback, so a tick that may end in stop() has to be run from a copy.
  void stop() override { *m_fire = {}; }
  int starts = 0;

private:
  std::function<void()>* m_fire;
};

// The account calls answered from a table: each call is recorded by name with its
// arguments, and answered with the next answer set for it (code 0 with `user` otherwise).
class FakeAccountPorts : public AccountPorts {
public:
  QStringList calls;
  QList<QStringList> arguments;
  QHash<QString, QList<Result<UserInfo>>> answers;
  QList<Result<OrderedJson>> codeAnswers;
  UserInfo user;

  // Takes the oldest queued answer, so one queued refusal affects one call and the next call of
  // that name succeeds again.
  Result<UserInfo> next(const QString& name, QStringList args) {
    calls << name;
    arguments << args;
    auto& queue = answers[name];
    if (!queue.isEmpty()) return queue.takeFirst();
    return Result<UserInfo>{0, std::nullopt, user};
  }
  // Makes an argument left out distinguishable from one passed as an empty string.
  static QString opt(const std::optional<QString>& v) { return v.value_or(QStringLiteral("<none>")); }

  QCoro::Task<Result<UserInfo>> loginUser(qint64 kindId, QString account, QString password) override {
    co_return next(QStringLiteral("login"), {QString::number(kindId), account, password});
  }
  // The sixth argument is unnamed and not recorded, so a register call always leaves five entries.
  QCoro::Task<Result<UserInfo>> registerUser(qint64 kindId, std::optional<QString> account,
                                             std::optional<QString> oauthToken, std::optional<QString> credential,
                                             std::optional<QString> code, std::optional<QString>) override {
    co_return next(QStringLiteral("register"),
                   {QString::number(kindId), opt(account), opt(oauthToken), opt(credential), opt(code)});
  }
  QCoro::Task<Result<UserInfo>> bindingAccount(qint64 kindId, std::optional<QString> account,
                                               std::optional<QString> oauthToken, std::optional<QString> credential,
                                               std::optional<QString> code) override {
    co_return next(QStringLiteral("bind"),
                   {QString::number(kindId), opt(account), opt(oauthToken), opt(credential), opt(code)});
  }
  QCoro::Task<Result<UserInfo>> findPassword(QString account, QString password, QString code) override {
    co_return next(QStringLiteral("findPassword"), {account, password, code});
  }
  // Has a queue of its own because its result type differs; next() cannot serve it.
  QCoro::Task<Result<OrderedJson>> getCode(QString account) override {
    calls << QStringLiteral("getCode");
    arguments << QStringList{account};
    if (!codeAnswers.isEmpty()) co_return codeAnswers.takeFirst();
    co_return Result<OrderedJson>{};
  }
  QCoro::Task<Result<UserInfo>> unboundAccount(qint64 kindId) override {
    co_return next(QStringLiteral("unbind"), {QString::number(kindId)});
  }
  QCoro::Task<Result<UserInfo>> putUserName(QString name) override {
    co_return next(QStringLiteral("rename"), {name});
  }
  QCoro::Task<Identity> identity(OauthType kind) override {
    calls << QStringLiteral("identity");
    arguments << QStringList{QString::number(oauthTypeId(kind))};
    co_return Identity{};
  }
  // Set: the avatar upload fails with what it throws.
  std::function<void()> avatarFailure;
  QCoro::Task<UserInfo> uploadAvatar(QString pictureName) override {
    calls << QStringLiteral("avatar");
    arguments << QStringList{pictureName};
    // Runs after the call is recorded, so a failed upload still appears in calls; the exception
    // reaches whoever awaits the task.
    if (avatarFailure) avatarFailure();
    co_return user;
  }
};

// The texts of the snack bars a fake dialog host was shown, in order.
inline QStringList snackTexts(const FakeDialogHost& host) {
  QStringList out;
  for (const auto& bar : host.snacks) out << bar.value(QStringLiteral("message")).toString();
  return out;
}
