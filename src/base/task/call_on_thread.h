#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

// Runs fn on the thread of context and waits for it to end. Called on that thread, it runs fn at
// once: a blocking queued call to one's own thread waits for ever for an event loop that is the
// caller's. Reads that several threads may ask for (the folders, the settings) go through here.
template <typename Fn> void callOnThreadOf(QObject* context, Fn&& fn) {
  if (QThread::currentThread() == context->thread()) {
    std::forward<Fn>(fn)();
    return;
  }
  QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}
