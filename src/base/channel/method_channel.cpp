/*
 * Turns the messenger's callbacks into a coroutine for outgoing calls and a decoded handler for
 * incoming ones. Both directions convert between codec values and bytes here, and malformed bytes
 * become "decode_error" replies instead of exceptions.
 */
#include "base/channel/method_channel.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name)) {}

QCoro::Task<sl::MethodReply> MethodChannel::invokeMethod(const QString& method, sl::Value arguments) {
  const sl::Bytes call = sl::encodeMethodCall({method.toStdString(), std::move(arguments)});
  // Shared because the reply callback is a std::function, which must be copyable, while QPromise
  // can only be moved. The callback's copy also keeps the promise alive until the reply.
  auto promise = std::make_shared<QPromise<QByteArray>>();
  QFuture<QByteArray> future = promise->future();
  promise->start();
  m_messenger.send(m_name, sl_qt::bytes(call), [promise](const QByteArray& reply) {
    promise->addResult(reply);
    promise->finish();
  });
  // A reply delivered inside send() is not lost: the future already holds it.
  const QByteArray reply = co_await future;
  try {
    co_return sl::decodeReply(reinterpret_cast<const uint8_t*>(reply.constData()), static_cast<size_t>(reply.size()));
  } catch (const sl::DecodeError& e) {
    co_return sl::MethodReply::error("decode_error", std::string(e.what()));
  }
}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!handler) {
    m_messenger.setMessageHandler(m_name, {});
    return;
  }
  m_messenger.setMessageHandler(
      m_name, [handler = std::move(handler)](const QByteArray& message, BinaryMessenger::Reply reply) {
        sl::MethodCall call;
        try {
          call = sl::decodeMethodCall(reinterpret_cast<const uint8_t*>(message.constData()),
                                      static_cast<size_t>(message.size()));
        } catch (const sl::DecodeError& e) {
          // A malformed call is answered here and doesn't reach the handler, so the sender isn't
          // left waiting.
          reply(sl_qt::bytes(sl::encodeReply(sl::MethodReply::error("decode_error", e.what()))));
          return;
        }
        // Only the first answer goes out; a handler that never answers leaves the caller
        // waiting, so handlers must answer on every path.
        auto once = std::make_shared<BinaryMessenger::Reply>(std::move(reply));
        handler(call, [once](sl::MethodReply r) {
          if (!*once) return;
          // Moved out and cleared before the call, so a second answer made while the first is
          // being sent finds it empty.
          auto fn = std::move(*once);
          *once = nullptr;
          fn(sl_qt::bytes(sl::encodeReply(r)));
        });
      });
}
