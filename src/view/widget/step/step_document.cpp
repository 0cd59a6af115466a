/*
 * Turns a recipe's steps into one list of text runs and pictures and back, and carries that list
 * into and out of a QTextDocument. Loading runs stepToDocument, then writeToTextDocument; reading
 * runs readFromTextDocument, then documentToStep. Step borders exist only as separators and
 * pictures in that list, so the writing and the parsing rules must change together. Pictures
 * travel as references, and only insertPicture decodes pixels.
 */
#include "step_document.h"

#include "base/file/app_file_manager.h"
#include "base/util/common_util.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace step_document {

namespace {

bool isNonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// Reading sees the text as the user does: embeds of unknown kind are not there, and formatting
// boundaries do not split text.
StepDocument readableOps(const StepDocument& delta) {
  StepDocument ops;
  for (const StepDocumentOp& op : delta) {
    if (op.isEmbed) {
      if (op.isPicture()) ops.append(op);
      continue;
    }
    // Runs join whatever their attributes, also across a dropped embed, so a separator with
    // differently formatted dashes is still found whole. Afterwards a text run is followed by a
    // picture or the end, which documentToStep relies on.
    if (!ops.isEmpty() && !ops.last().isEmbed) {
      ops.last().text += op.text;
    } else {
      ops.append(StepDocumentOp::run(op.text));
    }
  }
  return ops;
}

// Collects steps one at a time: text and picture go into the open step until close() files it,
// even when it holds nothing. take() hands out closed steps only, so the parser must close the
// last one.
class StepReader {
public:
  void add(const QString& piece) {
    const QString trimmed = trimES(piece);
    if (isNonEmpty(m_current.description)) {
      m_current.description = *m_current.description + u'\n' + trimmed;
    } else {
      m_current.description = trimmed;
    }
  }
  void close() {
    m_steps.append(m_current);
    m_current = StepInfo();
  }
  StepInfo& reading() { return m_current; }
  QList<StepInfo> take() { return std::move(m_steps); }

private:
  StepInfo m_current;
  QList<StepInfo> m_steps;
};

}  // namespace

StepDocument merged(StepDocument delta) {
  StepDocument out;
  for (StepDocumentOp& op : delta) {
    if (!op.isEmbed && !out.isEmpty() && !out.last().isEmbed && out.last().attributes == op.attributes) {
      out.last().text += op.text;
    } else {
      out.append(std::move(op));
    }
  }
  return out;
}

// The last step gets a separator line too, and a step without text and picture still leaves its
// "---" to be read back. The steps {A, picture p} and {B} give the run "A\n", the picture, and the
// run "\n---\nB\n---\n".
StepDocument stepToDocument(const std::optional<QList<StepInfo>>& steps) {
  if (StepInfo::isNull(steps)) return {StepDocumentOp::run(u"\n"_s)};
  StepDocument ops;
  for (const StepInfo& step : *steps) {
    if (isNonEmpty(step.description)) ops.append(StepDocumentOp::run(*step.description + u'\n'));
    if (isNonEmpty(step.imageUri)) {
      ops.append(StepDocumentOp::picture(*step.imageUri));
      ops.append(StepDocumentOp::run(u"\n"_s));
    }
    ops.append(StepDocumentOp::run(kSeparator.toString() + u'\n'));
  }
  return merged(std::move(ops));
}

QList<StepInfo> documentToStep(const StepDocument& delta) {
  const StepDocument ops = readableOps(delta);
  const QString separator = kSeparator.toString();
  StepReader reader;
  for (qsizetype i = 0; i < ops.size(); ++i) {
    const StepDocumentOp& op = ops.at(i);
    const bool isLast = i == ops.size() - 1;
    const bool nextIsText = !isLast && !ops.at(i + 1).isEmbed;
    if (op.isEmbed) {
      reader.reading().imageUri = op.pictureReference();
      reader.close();
      // The picture has already closed its step; the separator written behind it would close a
      // second, empty one.
      if (nextIsText && trimES(ops.at(i + 1).text) == separator) ++i;
      continue;
    }
    const QString t = trimES(op.text);
    if (t == separator) {
      reader.close();
    } else if (t.contains(separator)) {
      const bool starts = t.startsWith(separator);
      const bool ends = t.endsWith(separator);
      // The separator counts anywhere in the text, not just on its own line: "a---b" gives two
      // steps. "---\nB\n---" after a picture splits into "", "\nB\n" and ""; the last is removed
      // and the first skipped, which leaves B.
      QStringList pieces = t.split(separator);
      if (ends) pieces.removeLast();
      for (qsizetype k = 0; k < pieces.size(); ++k) {
        if (k == 0 && starts) continue;
        if (k > 0 && !(k == 1 && starts)) reader.close();
        reader.add(pieces.at(k));
      }
      // With no separator at its end, the last piece stays open for a picture that follows: after
      // "A\n---\nB\n" the picture joins B, not a step of its own.
      if (ends || isLast || nextIsText) reader.close();
    } else {
      reader.add(t);
      if (isLast) reader.close();
    }
  }
  return reader.take();
}

// Offsets outside the text are moved to its ends. For "abcd" and the selection 3 to 1, low is 1
// and high 3; the result is "a\n---\nd" with the caret at 1 + 5 = 6.
SeparatorInsert insertStepSeparator(const QString& text, int selectionStart, int selectionEnd) {
  const int length = static_cast<int>(text.size());
  const int low = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
  const int high = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
  const QString inserted = u"\n"_s + kSeparator.toString() + u"\n"_s;
  QString result = text;
  result.replace(low, high - low, inserted);
  return {result, low + static_cast<int>(inserted.size())};
}

StepPictureKind pictureKind(const QString& reference) {
  // Tested before the web schemes, so an http address that contains "base64" counts as broken too.
  if (reference.contains(u"base64"_s) || reference.startsWith(u"data:"_s, Qt::CaseInsensitive)) {
    return StepPictureKind::broken;
  }
  if (reference.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
      reference.startsWith(u"https://"_s, Qt::CaseInsensitive)) {
    return StepPictureKind::net;
  }
  return PathExtension::localPath(reference) ? StepPictureKind::local : StepPictureKind::broken;
}

std::optional<QString> localPictureFile(const QString& reference) {
  if (pictureKind(reference) != StepPictureKind::local) return std::nullopt;
  return PathExtension::localPath(reference);
}

void insertPicture(QTextCursor& cursor, const QString& reference) {
  QTextDocument* document = cursor.document();
  QTextImageFormat image;
  image.setName(reference);
  double height = kPictureHeight;
  QImage picture;
  if (const auto file = localPictureFile(reference)) {
    // The document shows the picture from memory, decoded at the height it is shown.
    QImageReader reader(*file);
    const QSize size = reader.size();
    // A lower picture keeps its own height; a higher one is scaled in proportion, 600 x 300 to 300
    // x 150. The width is held at 1 or more, as a very narrow picture would round down to 0.
    if (size.isValid() && size.height() < kPictureHeight) height = size.height();
    if (size.isValid() && size.height() > 0) {
      reader.setScaledSize(
          QSize(std::max(1, static_cast<int>(size.width() * height / size.height())), static_cast<int>(height)));
    }
    picture = reader.read();
  }
  if (picture.isNull()) {
    // A picture that cannot be read here (missing, from the web, broken) shows as a plain
    // tile: the text view would otherwise try to load the reference as an address.
    picture = QImage(static_cast<int>(kPictureHeight), static_cast<int>(kPictureHeight), QImage::Format_RGB32);
    picture.fill(QColor(0xE0, 0xE0, 0xE0));
    height = kPictureHeight;
  }
  if (document) {
    // Looked up against the document's base address (a text view's is its QML file's).
    const QUrl name(reference);
    document->addResource(QTextDocument::ImageResource, name, picture);
    document->addResource(QTextDocument::ImageResource, document->baseUrl().resolved(name), picture);
  }
  // Only the height is set; the layout takes the width from the proportions of the picture stored
  // above.
  image.setHeight(height);
  cursor.insertImage(image);
}

void writeToTextDocument(QTextDocument& document, const StepDocument& delta) {
  document.clear();
  QTextCursor cursor(&document);
  const StepDocument ops = merged(delta);
  // A document always ends in a line feed that the text form does not show separately.
  for (qsizetype i = 0; i < ops.size(); ++i) {
    const StepDocumentOp& op = ops.at(i);
    if (op.isPicture()) {
      insertPicture(cursor, op.pictureReference());
    } else if (!op.isEmbed) {
      QString text = op.text;
      // readFromTextDocument adds a line feed for each block, the last one too. Left in, this one
      // would add an empty line at each load and read.
      if (i == ops.size() - 1 && text.endsWith(u'\n')) text.chop(1);
      cursor.insertText(text);
    }
  }
}

StepDocument readFromTextDocument(const QTextDocument& document) {
  StepDocument ops;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) {
        // One fragment can hold several equal image objects in a row.
        for (qsizetype k = 0; k < fragment.length(); ++k)
          ops.append(StepDocumentOp::picture(format.toImageFormat().name()));
      } else {
        ops.append(StepDocumentOp::run(fragment.text()));
      }
    }
    ops.append(StepDocumentOp::run(u"\n"_s));
  }
  return merged(std::move(ops));
}

}  // namespace step_document
