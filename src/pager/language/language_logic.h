#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariantList>

// The language page's state: the offered languages (all but the Hong Kong variant) with
// their title keys, the one in force, and choosing one (stored, and shown at once).
class LanguageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Each row: {"type": index, "titleKey": text, "translated": bool}.
  Q_PROPERTY(QVariantList languages READ languages CONSTANT)
  Q_PROPERTY(int selectedType READ selectedType NOTIFY selectedChanged)
public:
  explicit LanguageLogic(QObject* parent = nullptr);
  [[nodiscard]] QVariantList languages() const;
  [[nodiscard]] int selectedType() const;
  Q_INVOKABLE void choose(int type);

Q_SIGNALS:
  void selectedChanged();
};
