#pragma once

// Lets several Qt Test classes share one executable. Included before every test source of an
// area executable: QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN then register the
// class's main under its test name (SL_TEST_NAME, the ctest name) instead of defining main(),
// and the area's runner (test_runner_main.cpp) runs the class named by its first argument.
// Each class still runs in a process of its own, with the application type its file asks for.
#include <QtTest/qtest.h>

namespace sltest {
using MainFunction = int (*)(int argc, char** argv);
bool registerMain(const char* name, MainFunction main);
}  // namespace sltest

#ifdef SL_TEST_NAME
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
  static int slTestMain(int argc, char* argv[]) {                                                            \
    TESTLIB_SELFCOVERAGE_START(#TestObject)                                                                  \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                       \
    __VA_ARGS__                                                                                              \
    TestObject tc;                                                                                           \
    QTEST_SET_MAIN_SOURCE_PATH                                                                               \
    return QTest::qExec(&tc, argc, argv);                                                                    \
  }                                                                                                          \
  [[maybe_unused]] static const bool slTestRegistered = ::sltest::registerMain(SL_TEST_NAME, &slTestMain);
#endif
