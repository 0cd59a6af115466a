#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace call_on_thread {
// A call waiting for its thread. The call crosses to that thread as a blocking queued call
// through Qt's event queue, whose locks ThreadSanitizer cannot see; the call itself waits here,
// under a lock of ours, so what it reads of the caller's and the caller then reads of its
// results are ordered for the sanitizer as they are for the program.
struct Call {
  QThread* thread = nullptr;
  void (*run)(void*) = nullptr;
  void* fn = nullptr;
  bool ran = false;
};
inline std::mutex lock;
inline std::condition_variable finished;
inline std::vector<Call*> waiting;

// On the calling thread: runs the calls waiting for it.
inline void runWaiting() {
  QThread* here = QThread::currentThread();
  for (;;) {
    Call* call = nullptr;
    {
      const std::lock_guard guard(lock);
      const auto found = std::find_if(waiting.begin(), waiting.end(), [here](Call* c) { return c->thread == here; });
      if (found == waiting.end()) return;
      call = *found;
      waiting.erase(found);
    }
    call->run(call->fn);
    {
      const std::lock_guard guard(lock);
      call->ran = true;
    }
    finished.notify_all();
  }
}
}  // namespace call_on_thread

// Runs fn on the thread of context and waits for it to end. Called on that thread, it runs fn at
// once: a blocking queued call to one's own thread waits for ever for an event loop that is the
// caller's. Reads that several threads may ask for (the folders, the settings) go through here.
// A context that goes before its thread runs the call drops it, as Qt drops a blocking queued
// call to a receiver deleted meanwhile.
template <typename Fn> void callOnThreadOf(QObject* context, Fn&& fn) {
  if (QThread::currentThread() == context->thread()) {
    std::forward<Fn>(fn)();
    return;
  }
  using Plain = std::remove_reference_t<Fn>;
  call_on_thread::Call call;
  call.thread = context->thread();
  call.run = [](void* f) { (*static_cast<Plain*>(f))(); };
  call.fn = const_cast<void*>(static_cast<const void*>(&fn));
  {
    const std::lock_guard guard(call_on_thread::lock);
    call_on_thread::waiting.push_back(&call);
  }
  // The call crossing Qt's queue carries nothing: the sanitizer cannot see that queue's
  // locks, and a value carried there would be read on the other side unordered for it.
  QMetaObject::invokeMethod(context, [] { call_on_thread::runWaiting(); }, Qt::BlockingQueuedConnection);
  std::unique_lock held(call_on_thread::lock);
  auto& waiting = call_on_thread::waiting;
  // Still waiting: its event went with the context.
  if (const auto left = std::find(waiting.begin(), waiting.end(), &call); left != waiting.end()) {
    waiting.erase(left);
    return;
  }
  // Taken by an earlier event of that thread, it may still run there.
  call_on_thread::finished.wait(held, [&call] { return call.ran; });
}
