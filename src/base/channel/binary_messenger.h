#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Carries encoded channel messages between the program (main thread) and the host.
// Replies and incoming messages are always delivered on the main thread.
class BinaryMessenger {
public:
  // Called exactly once with the encoded reply; empty bytes mean "not implemented"
  // (also what a channel with no handler answers).
  using Reply = std::function<void(const QByteArray& reply)>;
  using Handler = std::function<void(const QByteArray& message, Reply reply)>;

  virtual ~BinaryMessenger() = default;
  virtual void send(const QString& channel, const QByteArray& message, Reply reply) = 0;
  // Sets (or with an empty handler, clears) the program's handler for messages that the
  // host or a plug-in sends on the channel.
  virtual void setMessageHandler(const QString& channel, Handler handler) = 0;
};
