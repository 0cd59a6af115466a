#include "step_document_editor.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

void StepDocumentEditor::setTextDocument(QQuickTextDocument* document) {
  if (m_document == document) return;
  if (m_document && m_document->textDocument()) disconnect(m_document->textDocument(), nullptr, this, nullptr);
  m_document = document;
  if (m_document && m_document->textDocument()) {
    connect(m_document->textDocument(), &QTextDocument::contentsChanged, this, &StepDocumentEditor::reread);
  }
  Q_EMIT textDocumentChanged();
  reread();
}

void StepDocumentEditor::load(const QVariantList& steps) {
  QList<StepInfo> list;
  for (const QVariant& value : steps) {
    const QVariantMap map = value.toMap();
    StepInfo step;
    if (map.contains(u"description"_s)) step.description = map.value(u"description"_s).toString();
    if (map.contains(u"imageUri"_s)) step.imageUri = map.value(u"imageUri"_s).toString();
    list.append(step);
  }
  if (!m_document || !m_document->textDocument()) {
    m_steps = list;
    Q_EMIT stepsChanged();
    return;
  }
  step_document::writeToTextDocument(*m_document->textDocument(), step_document::stepToDocument(list));
}

QVariantList StepDocumentEditor::steps() const {
  QVariantList out;
  for (const StepInfo& step : m_steps) {
    QVariantMap map;
    if (step.description) map.insert(u"description"_s, *step.description);
    if (step.imageUri) map.insert(u"imageUri"_s, *step.imageUri);
    out.append(map);
  }
  return out;
}

namespace {
// A cursor over the selection, clamped to the document.
QTextCursor selectionCursor(QTextDocument* document, int selectionStart, int selectionEnd) {
  const int last = std::max(0, document->characterCount() - 1);
  const int low = std::clamp(std::min(selectionStart, selectionEnd), 0, last);
  const int high = std::clamp(std::max(selectionStart, selectionEnd), 0, last);
  QTextCursor cursor(document);
  cursor.setPosition(low);
  cursor.setPosition(high, QTextCursor::KeepAnchor);
  return cursor;
}
}  // namespace

int StepDocumentEditor::insertPicture(const QString& reference, int selectionStart, int selectionEnd) {
  if (!m_document || !m_document->textDocument() || reference.isEmpty()) return selectionStart;
  QTextCursor cursor = selectionCursor(m_document->textDocument(), selectionStart, selectionEnd);
  step_document::insertPicture(cursor, reference);
  return cursor.position();
}

int StepDocumentEditor::insertSeparator(int selectionStart, int selectionEnd) {
  if (!m_document || !m_document->textDocument()) return selectionStart;
  QTextCursor cursor = selectionCursor(m_document->textDocument(), selectionStart, selectionEnd);
  const int low = cursor.selectionStart();
  const QString inserted = u"\n"_s + step_document::kSeparator.toString() + u"\n"_s;
  cursor.insertText(inserted);
  return low + static_cast<int>(inserted.size());
}

void StepDocumentEditor::reread() {
  if (!m_document || !m_document->textDocument()) return;
  m_steps = step_document::documentToStep(step_document::readFromTextDocument(*m_document->textDocument()));
  Q_EMIT stepsChanged();
}
