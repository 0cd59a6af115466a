/*
 * Copies go to the desktop's clipboard, while reads prefer the reader that was set.
 */
#include "base/util/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <stdexcept>

// Without a clipboard the text is dropped silently, whereas text() throws.
void Clipboard::copy(const QString& text) const {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QString Clipboard::text() const {
  if (m_reader) return m_reader();
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) throw std::runtime_error("no clipboard");
  return clipboard->text();
}
