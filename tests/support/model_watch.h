#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QMetaProperty>
#include <QObject>

// Qt's model tester, in its fatal mode, on the program's item models: a model that breaks the
// contract the views rely on (a count that disagrees with the rows inserted, a change signal
// past the last row, an index of another model) stops the test where it happens.
namespace ModelWatch {

// Off in a benchmark, which measures the program without the tester's probing.
inline bool& enabled() {
  static bool on = true;
  return on;
}

// Watches the model from now on; a model already watched is left as it is.
inline void watch(QAbstractItemModel* model) {
  if (!enabled() || !model || model->property("sl_watched").toBool()) return;
  // QML's ListModel does not survive the tester's probing; only the program's models are watched.
  if (QByteArray(model->metaObject()->className()).startsWith("QQml")) return;
  model->setProperty("sl_watched", true);
  new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
}

// Watches the object if it is a model, and every model one of its properties holds (a page
// logic's or a holder's lists), also through its constant parts (a page's state object). Only
// properties typed as a model or a constant part are read. Gives whether any model is watched,
// so that a test can say its logic shows one and a fixture can watch in a member's initializer.
inline bool watchModelsOf(QObject* owner, int depth = 2) {
  if (!owner) return false;
  bool any = false;
  if (auto* model = qobject_cast<QAbstractItemModel*>(owner)) {
    watch(model);
    any = true;
  }
  const QMetaObject* meta = owner->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    const QMetaObject* type = property.metaType().metaObject();
    if (!(property.metaType().flags() & QMetaType::PointerToQObject) || !type) continue;
    const bool isModel = type->inherits(&QAbstractItemModel::staticMetaObject);
    if (!isModel && !(property.isConstant() && depth > 1)) continue;
    QObject* held = property.read(owner).value<QObject*>();
    if (isModel) {
      if (auto* model = qobject_cast<QAbstractItemModel*>(held)) {
        watch(model);
        any = true;
      }
    } else if (held && held != owner) {
      any = watchModelsOf(held, depth - 1) || any;
    }
  }
  return any;
}

}  // namespace ModelWatch
