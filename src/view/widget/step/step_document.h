#pragma once

#include "data/info/step_info.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QTextCursor;
class QTextDocument;

// One insert operation of a step document: a text run (may span lines, may carry formatting
// attributes) or an embed (a map; a picture is {"image": reference}).
struct StepDocumentOp {
  bool isEmbed = false;
  QString text;
  QVariantMap attributes;
  QVariantMap embed;

  static StepDocumentOp run(QString text, QVariantMap attributes = {}) {
    return {false, std::move(text), std::move(attributes), {}};
  }
  static StepDocumentOp picture(const QString& reference) {
    return {true, {}, {}, {{QStringLiteral("image"), reference}}};
  }
  [[nodiscard]] bool isPicture() const { return isEmbed && embed.contains(QStringLiteral("image")); }
  [[nodiscard]] QString pictureReference() const { return embed.value(QStringLiteral("image")).toString(); }
  bool operator==(const StepDocumentOp& other) const = default;
};
using StepDocument = QList<StepDocumentOp>;

// Where a picture reference of a step is drawn from.
enum class StepPictureKind { net, local, broken };

// The step document: the editor's form of a recipe's steps, and the conversions that are the
// only definition of its layout (a step's text, its picture on a line of its own, then a
// "---" line).
namespace step_document {

inline constexpr QStringView kSeparator = u"---";

StepDocument stepToDocument(const std::optional<QList<StepInfo>>& steps);
QList<StepInfo> documentToStep(const StepDocument& delta);

// Adjacent text runs with equal attributes become one run (as a built document holds them).
StepDocument merged(StepDocument delta);

// The text after replacing the selection [start, end) (either order) by "\n---\n", and the
// caret right after the inserted text.
struct SeparatorInsert {
  QString text;
  int caret = 0;
};
SeparatorInsert insertStepSeparator(const QString& text, int selectionStart, int selectionEnd);

// How a picture value is shown: http(s) from the network, a "local_" reference from the
// picture folder; anything else (embedded data, paths) is broken.
StepPictureKind pictureKind(const QString& reference);
// The file of a local picture reference, none when it does not resolve in the picture folder.
std::optional<QString> localPictureFile(const QString& reference);

// The picture height in the editor: 150, never enlarged above the picture's own height.
inline constexpr double kPictureHeight = 150;

// Adapter to a rich text document (a TextArea's): pictures become image objects named by
// their reference; everything else is plain text.
void writeToTextDocument(QTextDocument& document, const StepDocument& delta);
// A picture object at the cursor (replacing its selection), shown from the picture folder.
void insertPicture(QTextCursor& cursor, const QString& reference);
StepDocument readFromTextDocument(const QTextDocument& document);

}  // namespace step_document
