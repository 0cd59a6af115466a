#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Copies text to and reads text from the desktop's clipboard: the pages' one way to it. Made
// once by the window's services and handed to pages as a typed input (`clipboard: Clipboard`).
class Clipboard : public QObject {
  Q_OBJECT
public:
  // Reads the clipboard's plain text; throws when it cannot be read.
  using Reader = std::function<QString()>;

  using QObject::QObject;
  Q_INVOKABLE void copy(const QString& text) const;
  // The clipboard's plain text (empty when it holds none); throws when there is no clipboard
  // or the reader in force fails.
  [[nodiscard]] QString text() const;
  // Where text() reads from: the desktop's clipboard unless set (empty: back to it). A window
  // whose clipboard is reached another way, or one that cannot be read, sets its own.
  void setReader(Reader reader) { m_reader = std::move(reader); }

private:
  Reader m_reader;
};
