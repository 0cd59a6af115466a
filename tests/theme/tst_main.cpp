/*
 * Runs both suites under one QGuiApplication and ORs their results, so either one failing gives a
 * non-zero status.
 */
#include "tst_theme.h"

#include <QGuiApplication>
#include <QTest>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int status = 0;
  {
    TestTheme t;
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    TestNamedStyles t;
    status |= QTest::qExec(&t, argc, argv);
  }
  return status;
}
