/*
 * Supplies a fixed table of small C++ sources, each paired with the line numbers of the bare
 * rethrows to be reported in it. The first five entries hold coroutine handlers that must be
 * reported, and the other six hold look-alikes with an empty line list, so both misses and false
 * alarms show up. The table is built on first use and handed out by const reference.
 */
#include "rethrow_cases.h"

// Kept apart from the test class: moc does not read raw strings like these.
const std::vector<RethrowCase>& rethrowCases() {
  static const std::vector<RethrowCase> cases{
      {"coroutine handler", R"(
QCoro::Task<void> A::run() {
  try {
    co_await step();
  } catch (...) {
    cleanUp();
    throw;
  }
})",
       {7}},
      {"conditional, second handler", R"(
QCoro::Task<int> f(bool catching) {
  try { co_return 1; } catch (const E& e) {
    if (!catching) throw;
  } catch (...) { if (!catching) { throw; } }
  co_return 0;
})",
       {4, 5}},
      {"coroutine lambda", R"(
void g() {
  runDetached([this]() -> QCoro::Task<void> {
    try { co_await x(); } catch (...) { throw; }
  }());
})",
       {4}},
      {"member template in a class", R"(
class M {
  template <typename T> QCoro::Task<std::optional<T>> run(std::function<QCoro::Task<T>()> a) {
    try { T r = co_await a(); co_return r; } catch (...) { m = false; throw; }
  }
};)",
       {4}},
      {"noexcept specifier", R"(
QCoro::Task<void> h() noexcept(false) {
  try { co_await x(); } catch (...) { throw; }
})",
       {3}},
      {"plain function", R"(
void f() {
  try { g(); } catch (...) { throw; }
})",
       {}},
      {"plain lambda in a coroutine", R"(
QCoro::Task<void> f() {
  auto check = [](int v) { try { use(v); } catch (...) { throw; } };
  co_await g(check);
})",
       {}},
      {"coroutine lambda in a plain function's handler", R"(
void f() {
  try { g(); } catch (...) {
    runDetached([]() -> QCoro::Task<void> { co_return; }());
    throw;
  }
})",
       {}},
      {"rethrow outside the handler", R"(
QCoro::Task<void> f() {
  std::exception_ptr failure;
  try { co_await g(); } catch (...) { failure = std::current_exception(); }
  if (failure) std::rethrow_exception(failure);
})",
       {}},
      {"a throw with an operand", R"(
QCoro::Task<void> f() {
  try { co_await g(); } catch (const std::exception& e) { throw std::runtime_error(e.what()); }
})",
       {}},
      {"text, comments, numbers", R"x(
QCoro::Task<void> f() {
  const qint64 big = 1'000'000;
  const char c = '{';
  try { co_await g(); } catch (...) {
    // throw;
    /* throw; } */
    log("throw; }", u"{"_s, R"(throw; })");
  }
}
#define RETHROW catch (...) { throw; }
)x",
       {}},
  };
  return cases;
}
