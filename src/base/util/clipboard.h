#pragma once

#include <QObject>
#include <QString>

// Copies text to and reads text from the desktop's clipboard: the pages' one way to it. Made
// once by the window's services and handed to pages as a typed input (`clipboard: Clipboard`).
class Clipboard : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  Q_INVOKABLE void copy(const QString& text) const;
  // The clipboard's plain text (empty when it holds none); throws when there is no clipboard.
  [[nodiscard]] QString text() const;
};
