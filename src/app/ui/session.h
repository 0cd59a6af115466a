#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// QML's way to the state holders and page states of the current session: find them by type
// name, and rebind when `changed` says a session was prepared or ended (the objects may be
// others then).
class Session : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int generation READ generation NOTIFY changed)
public:
  explicit Session(QObject* parent = nullptr);

  [[nodiscard]] int generation() const { return m_generation; }
  // A holder or page state by its type name ("RecipeController"); null when there is none.
  Q_INVOKABLE QObject* find(const QString& name) const;

Q_SIGNALS:
  void changed();

private:
  int m_generation = 0;
};
