/*
 * Takes file paths sent by the host and queues them for import. init() wires two channels, but
 * only Docklatch's leads to openFile(); the other at most clears unpack folders. openFile() lets
 * one caller through at a time, using m_busy and handOverDone, and handOver() then waits for
 * sign-in, checks the path and awaits the import.
 */
#include "app/channels/cb_channel.h"

#include "app/app.h"
#include "app/session/session_parts.h"
#include "base/channel/method_channel.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "base/task/unhandled_task_error.h"

#include <QCoroSignal>
#include <QCoroTimer>

using namespace Qt::StringLiterals;

Docklatch::Docklatch() = default;

Docklatch::~Docklatch() = default;

void Docklatch::init(BinaryMessenger& messenger) {
  m_isEnabled = true;
  m_channel = std::make_unique<MethodChannel>(messenger, QString::fromLatin1(kChannel));
  // Replies success whatever arrives: another method, a non-string argument or an empty path
  // simply has no effect.
  m_channel->setMethodCallHandler([this](const sl::MethodCall& call, MethodChannel::Responder respond) {
    if (call.method == "openFile") {
      std::optional<QString> path;
      if (call.arguments.isString()) path = sl_qt::str(call.arguments);
      openPlatformFile(path);
    }
    respond(sl::MethodReply::success());
  });
}

void Docklatch::openPlatformFile(const std::optional<QString>& path) const {
  if (m_isEnabled && path && !path->isEmpty() && onOpenFile) onOpenFile(*path);
}

CBChannel::CBChannel(QObject* parent) : QObject(parent) {}

CBChannel::~CBChannel() = default;

std::shared_ptr<CBChannel> CBChannel::instance() { return rootService<CBChannel>("CBChannel"); }

void CBChannel::init(BinaryMessenger& messenger) {
  try {
    m_docklatch.init(messenger);
    // Each open unpacks into a folder of its own, so nothing shared is emptied here.
    m_docklatch.onOpenFile = [this](const QString& path) { runDetached(openFile(path)); };
    m_cbChannel = std::make_unique<MethodChannel>(messenger, QString::fromLatin1(kChannel));
    m_cbChannel->setMethodCallHandler([](const sl::MethodCall& call, MethodChannel::Responder respond) {
      if (!call.arguments.isMap()) {
        respond(sl::MethodReply::error("bad_arguments", std::string("the argument is not a map")));
        return;
      }
      QString url;
      for (const auto& [key, value] : call.arguments.map()) {
        if (key.isString() && key.toString() == "url" && value.isString()) url = sl_qt::str(value);
      }
      // Links have no effect here; "openFile" only tidies the unpack folders no page holds.
      if (call.method == "openFile" && !url.isEmpty()) SessionParts::current()->removeUnheldRecipeUnpacks();
      respond(sl::MethodReply::success());
    });
  } catch (const std::exception& e) {
    ILogger::ifRegistered([&](ILogger& logger) { logger.error(u"cb init"_s, QString::fromUtf8(e.what())); });
  }
}

QCoro::Task<void> CBChannel::openFile(const QString& path) {
  // One hand-over at a time, in the order they came.
  while (m_busy) {
    // The signal reaches every waiter, so the loop tests again: with B and C behind A, the first
    // to resume sets m_busy and the other waits once more.
    auto previous = qCoro(this, &CBChannel::handOverDone);
    co_await std::move(previous);
  }
  m_busy = true;
  std::exception_ptr failure;
  try {
    auto run = handOver(path);
    co_await std::move(run);
  } catch (...) {
    // Kept until the flag is cleared and the signal sent; escaping from here would leave m_busy
    // set and block later hand-overs.
    failure = std::current_exception();
  }
  if (failure) {
    m_busy = false;
    Q_EMIT handOverDone(path);
    std::rethrow_exception(failure);
  }
  // Cleared before the signal, because a waiter that wakes and still finds it set would go on
  // waiting.
  m_busy = false;
  Q_EMIT handOverDone(path);
}

QCoro::Task<void> CBChannel::handOver(QString path) {
  auto parts = SessionParts::current();
  // There is no time limit: until someone signs in, this hand-over keeps its turn and later ones
  // queue behind it.
  while (!parts->isLogin()) {
    auto pause = QCoro::sleepFor(m_pollInterval);
    co_await std::move(pause);
    parts = SessionParts::current();
  }
  // Checked after the wait, so a file removed in the meantime is turned down here.
  const auto file = App::recipeFilePath(path);
  if (!file) {
    ILogger::ifRegistered([](ILogger& logger) { logger.warning(u"a handed-over file is not a recipe file"_s); });
    co_return;
  }
  auto import = parts->importRecipeFile(*file);
  co_await std::move(import);
}
