#include "view/widget/desktop_keys.h"

QStringList DesktopKeys::of(int standardKey, const QString& usual) {
  QStringList out;
  const auto bindings = QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(standardKey));
  for (const QKeySequence& k : bindings) {
    const QString s = k.toString(QKeySequence::PortableText);
    if (!s.isEmpty() && !out.contains(s)) out.append(s);
  }
  if (!usual.isEmpty()) {
    const QString s = QKeySequence(usual).toString(QKeySequence::PortableText);
    if (!out.contains(s)) out.append(s);
  }
  return out;
}

QString DesktopKeys::text(int standardKey, const QString& usual) {
  const QStringList all = of(standardKey, usual);
  return all.isEmpty() ? QString() : QKeySequence(all.first()).toString(QKeySequence::NativeText);
}
