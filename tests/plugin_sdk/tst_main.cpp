/*
 * Runs both plug-in SDK test classes in turn and returns non-zero when either one reports
 * failures.
 */
#include "tst_plugin_sdk.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int status = 0;
  {
    TestCodec codec;
    status |= QTest::qExec(&codec, argc, argv);
  }
  {
    TestPluginHelpers helpers;
    status |= QTest::qExec(&helpers, argc, argv);
  }
  return status;
}
