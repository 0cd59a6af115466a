#pragma once

#include "base/channel/binary_messenger.h"
#include "sl_codec.h"

#include <QList>
#include <QString>

#include <utility>

// The host's side of the channels: answers every call with success and keeps the decoded
// calls with their channel.
class RecordingMessenger : public BinaryMessenger {
public:
  QList<std::pair<QString, sl::MethodCall>> calls;
  void send(const QString& channel, const QByteArray& message, Reply reply) override {
    calls.append(
        {channel, sl::decodeMethodCall(reinterpret_cast<const uint8_t*>(message.constData()), size_t(message.size()))});
    const sl::Bytes bytes = sl::encodeReply(sl::MethodReply::success());
    reply(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  }
  void setMessageHandler(const QString&, Handler) override {}
};
