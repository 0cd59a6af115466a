#pragma once

#include "base/channel/binary_messenger.h"
#include "sl_codec.h"

#include <QCoroTask>

// A named method channel on the program side: calls out return a task of the reply, and
// incoming calls go to one handler that answers exactly once.
class MethodChannel {
public:
  using Responder = std::function<void(sl::MethodReply)>;
  using Handler = std::function<void(const sl::MethodCall& call, Responder respond)>;

  MethodChannel(BinaryMessenger& messenger, QString name);

  [[nodiscard]] const QString& name() const { return m_name; }

  // A reply that cannot be decoded comes back as an error reply with code "decode_error".
  QCoro::Task<sl::MethodReply> invokeMethod(const QString& method, sl::Value arguments = {});
  void setMethodCallHandler(Handler handler);

private:
  BinaryMessenger& m_messenger;
  QString m_name;
};

namespace sl_qt {
// Conversions at the program's edge.
inline sl::Value str(const QString& s) { return sl::Value(s.toStdString()); }
inline QString str(const sl::Value& v) { return QString::fromStdString(v.toString()); }
inline QByteArray bytes(const sl::Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
inline sl::Bytes bytes(const QByteArray& b) {
  return sl::Bytes(reinterpret_cast<const uint8_t*>(b.constData()),
                   reinterpret_cast<const uint8_t*>(b.constData()) + b.size());
}
}  // namespace sl_qt
