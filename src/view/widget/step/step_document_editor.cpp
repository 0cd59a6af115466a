/*
 * Keeps a recipe's steps in step with a text document that the user edits. Once a document is
 * bound, it is the source: load and the insert methods change only the document, its
 * contentsChanged signal runs reread, and that parses the text into m_steps and tells QML. Without
 * a document, load fills m_steps directly. Web pictures take a second path: fetchWebPictures asks
 * for them, and each answer replaces the tile's pixels while the text stays as it is.
 */
#include "step_document_editor.h"

#include "app/image/my_image_info.h"
#include "view/image/savorlark_image_provider.h"

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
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
  // The bound document's content now replaces m_steps, so steps loaded before binding do not carry
  // over into it; load them after. With a null document the last steps stay.
  reread();
}

void StepDocumentEditor::load(const QVariantList& steps) {
  QList<StepInfo> list;
  for (const QVariant& value : steps) {
    const QVariantMap map = value.toMap();
    StepInfo step;
    // A key that is present but empty gives an empty string, not an absent field.
    if (map.contains(u"description"_s)) step.description = map.value(u"description"_s).toString();
    if (map.contains(u"imageUri"_s)) step.imageUri = map.value(u"imageUri"_s).toString();
    list.append(step);
  }
  if (!m_document || !m_document->textDocument()) {
    m_steps = list;
    Q_EMIT stepsChanged();
    return;
  }
  // No signal is sent here, because the document's own changes run reread. It can run several
  // times while the text is being written, so listeners may see partly loaded steps before the
  // final ones.
  step_document::writeToTextDocument(*m_document->textDocument(), step_document::stepToDocument(list));
  // A new document starts with tiles again; the provider's cache answers the repeat asks.
  m_asked.clear();
  fetchWebPictures();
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
  // The character count includes the final paragraph mark, behind which no cursor can stand: "abc"
  // counts 4 and its last position is 3, and an empty document gives 0.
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
  const int position = cursor.position();
  fetchWebPictures();
  return position;
}

int StepDocumentEditor::insertSeparator(int selectionStart, int selectionEnd) {
  if (!m_document || !m_document->textDocument()) return selectionStart;
  QTextCursor cursor = selectionCursor(m_document->textDocument(), selectionStart, selectionEnd);
  // Read before the insert, which removes the selection and moves the cursor. With a selection
  // from 2 to 4 the caret returned is 2 + 5 = 7.
  const int low = cursor.selectionStart();
  const QString inserted = u"\n"_s + step_document::kSeparator.toString() + u"\n"_s;
  cursor.insertText(inserted);
  return low + static_cast<int>(inserted.size());
}

void StepDocumentEditor::fetchWebPictures() {
  QTextDocument* document = m_document ? m_document->textDocument() : nullptr;
  QQmlEngine* engine = qmlEngine(this);
  if (!document || !engine) return;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QString reference = format.toImageFormat().name();
      if (step_document::pictureKind(reference) != StepPictureKind::net || m_asked.contains(reference))
        continue;
      // Marked before the request, so a picture used twice in the document is asked for once. A
      // reference that fails stays marked and keeps its tile until load clears the set.
      m_asked.insert(reference);
      const QString source = MyImageInfo::create(reference).source();
      const int height = static_cast<int>(step_document::kPictureHeight);
      // Decoded within the width of the editor's body, at the height pictures show at.
      QQuickImageResponse* response = SavorlarkImageProvider::request(engine, source, QSize(600, height));
      if (!response) continue;
      QPointer<QTextDocument> into(document);
      connect(response, &QQuickImageResponse::finished, this, [response, into, reference, height] {
        // Placed before the early returns so that the response is released on each path; the
        // deletion is deferred, so its picture can still be read below.
        response->deleteLater();
        if (!into) return;
        QImage picture = SavorlarkImageProvider::pictureOf(response);
        if (picture.isNull()) return;
        if (picture.height() > height) picture = picture.scaledToHeight(height, Qt::SmoothTransformation);
        // The same names the tile was stored under; the layout then measures the picture anew
        // (its format gives only the height), without changing the text.
        into->addResource(QTextDocument::ImageResource, QUrl(reference), picture);
        into->addResource(QTextDocument::ImageResource, into->baseUrl().resolved(QUrl(reference)), picture);
        into->markContentsDirty(0, into->characterCount());
        // The text view redraws the parts its document reports as changed; the text is the same.
        Q_EMIT into->contentsChange(0, into->characterCount(), into->characterCount());
      });
    }
  }
}

// Parses the whole document again at each change. It only reads the document, so it does not set
// off another contentsChanged, and it emits stepsChanged even when the steps come out equal.
void StepDocumentEditor::reread() {
  if (!m_document || !m_document->textDocument()) return;
  m_steps = step_document::documentToStep(step_document::readFromTextDocument(*m_document->textDocument()));
  Q_EMIT stepsChanged();
}
