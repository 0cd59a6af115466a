// The peer of the start-up benchmark: the least Qt Quick Controls window, in the same style,
// announcing its first frame on standard error.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Material"));
  QQmlApplicationEngine engine;
  engine.loadData(
      QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\n"
                        "ApplicationWindow { visible: true; width: 1100; height: 760;"
                        " Label { anchors.centerIn: parent; text: \"Savorlark\" } }"));
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (!window) return 1;
  QObject::connect(
      window, &QQuickWindow::frameSwapped, &app,
      [] {
        std::fprintf(stderr, "event=first_frame\n");
        std::fflush(stderr);
      },
      Qt::SingleShotConnection);
  return app.exec();
}
