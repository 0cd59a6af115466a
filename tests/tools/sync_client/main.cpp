// sync_client --data DIR --api URL COMMAND: a client over the real session, storage and
// sync code. Commands: register-tourist; register --email E --password P [--code C];
// sign-in --email E --password P; seed N [--seed S]; mutate N [--seed S]; edit-lists [--seed
// S]; add-pictures N [--seed S]; sync; dump.
#include "app/app_services.h"
#include "picture_gen.h"
#include "sync_client_session.h"
#include "sync_data_gen.h"

#include "functionality/image/picture_session_services.h"

#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// Gives the exit code of the process: 2 for wrong usage, 1 for a failed command, 0 for success.
// The parser is taken by reference and must outlive the coroutine; main() keeps it until the event
// loop has ended.
QCoro::Task<int> run(QCommandLineParser& parser) {
  const QStringList args = parser.positionalArguments();
  if (args.isEmpty() || parser.value(u"data"_s).isEmpty()) {
    std::fprintf(stderr, "usage: sync_client --data DIR --api URL COMMAND [ARGS]\n");
    co_return 2;
  }
  // Lives in the coroutine's frame, so its destructor closes the database before the caller gets
  // the exit code.
  SyncClientSession session(parser.value(u"data"_s), parser.value(u"api"_s), parser.value(u"salt"_s));
  // The result is not looked at, because having no saved sign-in is normal before the register and
  // sign-in commands. Real set-up failures arrive as exceptions.
  auto start = session.start();
  co_await std::move(start);
  const QString command = args.first();
  bool ok = false;
  if (command == u"register-tourist"_s) {
    auto task = session.registerTourist();
    ok = co_await std::move(task);
  } else if (command == u"register"_s) {
    auto task = session.registerEmail(parser.value(u"email"_s), parser.value(u"password"_s), parser.value(u"code"_s));
    ok = co_await std::move(task);
  } else if (command == u"sign-in"_s) {
    auto task = session.signIn(parser.value(u"email"_s), parser.value(u"password"_s));
    ok = co_await std::move(task);
  } else if (command == u"seed"_s || command == u"mutate"_s) {
    MyDatabase* db = session.database();
    // Both failures share one check, and the message is then chosen by whether a user is signed
    // in.
    if (!db || args.size() < 2) {
      session.error = db ? u"a count is needed"_s : u"not signed in"_s;
    } else {
      const int n = args.at(1).toInt();
      const quint32 seed = parser.value(u"seed"_s).toUInt();
      if (command == u"seed"_s)
        SyncDataGen::seed(*db, n, seed);
      else
        SyncDataGen::mutate(*db, n, seed);
      ok = true;
    }
  } else if (command == u"edit-lists"_s) {
    if (MyDatabase* db = session.database()) {
      SyncDataGen::editLists(*db, parser.value(u"seed"_s).toUInt());
      ok = true;
    } else {
      session.error = u"not signed in"_s;
    }
  } else if (command == u"add-pictures"_s) {
    MyDatabase* db = session.database();
    if (!db || args.size() < 2) {
      session.error = db ? u"a count is needed"_s : u"not signed in"_s;
    } else {
      auto add = PictureGen::addPictures(*db, args.at(1).toInt(), parser.value(u"seed"_s).toUInt(),
                                         parser.value(u"data"_s) + u"/generated"_s);
      const int attached = co_await std::move(add);
      // Only the number goes to standard output; error texts go to standard error, so a script can
      // read the count directly.
      std::printf("%d\n", attached);
      ok = true;
    }
  } else if (command == u"sync"_s) {
    // As the program does at session activation: pictures go up before the rows.
    if (session.database()) {
      // Skipped without a signed-in user; session.sync() then reports that case itself.
      auto pictures = PictureSessionServices::start();
      co_await std::move(pictures);
    }
    auto task = session.sync();
    ok = co_await std::move(task);
    PictureSessionServices::stop();
  } else if (command == u"dump"_s) {
    // Without a user this is an empty JSON object, which still counts as success.
    const QByteArray out = session.dump();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    ok = true;
  } else {
    session.error = u"unknown command "_s + command;
  }
  if (!ok) std::fprintf(stderr, "%s\n", qPrintable(session.error.isEmpty() ? u"failed"_s : session.error));
  co_return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  AppServices services;
  // SYNC_CLIENT_LOG=1 shows the program's log lines (errors of picture uploads among them).
  if (qEnvironmentVariableIsSet("SYNC_CLIENT_LOG")) ILogger::registerInstance(std::make_shared<ConsoleLogger>());
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({u"data"_s, u"Client data folder"_s, u"DIR"_s});
  parser.addOption({u"api"_s, u"API base address"_s, u"URL"_s});
  parser.addOption({u"salt"_s, u"Request-signing salt"_s, u"S"_s});
  parser.addOption({u"email"_s, u"E-mail address"_s, u"E"_s});
  parser.addOption({u"password"_s, u"Password"_s, u"P"_s});
  parser.addOption({u"code"_s, u"Verification code"_s, u"C"_s, u"000000"_s});
  parser.addOption({u"seed"_s, u"Seed of the generated data"_s, u"S"_s, u"1"_s});
  parser.addPositionalArgument(u"command"_s,
                               u"register-tourist, register, sign-in, seed, mutate, edit-lists, add-pictures, sync, dump"_s);
  parser.process(app);
  // Stays a failure unless the command sets it.
  int status = 1;
  // Starts the command once the event loop runs. A command can finish without ever waiting, as
  // wrong usage does, and QCoreApplication::exit() has no effect before exec(), so the loop would
  // then never end.
  QTimer::singleShot(0, [&] {
    // The lambda takes its data as parameters and captures nothing: captures would live in the
    // temporary lambda object, which is gone when the coroutine resumes, while parameters are kept
    // in the coroutine's frame.
    runDetached([](QCommandLineParser& p, int& out) -> QCoro::Task<void> {
      try {
        auto task = run(p);
        out = co_await std::move(task);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        out = 1;
      }
      // Only ends the event loop. The exit code of the process is the status that main() returns.
      QCoreApplication::exit(0);
    }(parser, status));
  });
  app.exec();
  return status;
}
