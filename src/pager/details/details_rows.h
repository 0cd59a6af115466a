#pragma once

#include "app/image/my_image_info.h"
#include "data/info/experience_info.h"
#include "data/info/food_info.h"
#include "data/info/step_info.h"
#include "view/model/value_list_model.h"
#include "view/recipe_utils.h"

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the detail page's ingredient list: a group heading, one line, or two lines side
// by side (the right cell may be empty).
struct DetailsFoodRow {
  enum class Kind { heading, single, pair };
  Kind kind = Kind::single;
  QString name;
  QString amount;
  QString rightName;
  QString rightAmount;
  // Widths the amounts may take at the end of their cells.
  double amountWidth = 0;
  double rightAmountWidth = 0;
  // The first row of the list: a heading here has no gap above and carries the servings
  // button and the ingredient menu.
  bool first = false;
  bool operator==(const DetailsFoodRow&) const = default;
};

// How wide texts are in the ingredient styles: QFontMetricsF at the text scale in the page,
// fixed widths in tests.
struct DetailsFoodMeasure {
  QFont nameStyle;
  QFont amountStyle;
  recipe_utils::MeasureWidth measure = recipe_utils::measuredWidth;
};

namespace details_rows {

// The amount as shown for the servings text: scaled when the text is a number (×2, ÷2, 3),
// as stored otherwise. Viewing never changes the stored amount.
QString shownAmount(const std::optional<QString>& amount, const std::optional<QString>& people);
// The servings button's text: the servings text as written, else "调整用量".
QString servingsText(const std::optional<QString>& people);
// Lines with neither name nor amount are dropped; headings become heading rows; with one
// column every line has a row of its own, else a line shares its row with the next line
// (when that is not a heading) unless the pair does not fit `width`.
QList<DetailsFoodRow> buildFoodRows(const QList<FoodInfo>& lines, const std::optional<QString>& people,
                                    bool singleColumn, double width, const DetailsFoodMeasure& measure);

}  // namespace details_rows

// How a step's picture stands beside its text: to the right (both half wide) or below.
enum class ImageShowType { embed, vSort };

// One step as the page shows it.
struct DetailsStepRow {
  int index = 0;
  // "N. " for a step with text, else empty.
  QString label;
  QString text;
  // The picture's load address; empty without a picture.
  QString picture;
  // The stored reference of the picture (the gallery's item).
  QString reference;
  StepShowContentType content = StepShowContentType::text;
  ImageShowType placement = ImageShowType::vSort;
  bool isNull = false;
  bool operator==(const DetailsStepRow&) const = default;
};

// One cooking record as the page shows it.
struct DetailsRecordRow {
  QString uid;
  QString text;
  QString time;
  QStringList pictures;    // load addresses
  QStringList references;  // stored references, for the gallery
  bool operator==(const DetailsRecordRow&) const = default;
};

// The picture of a stored reference, or of a recipe file's picture.
// cookFile: a picture of an opened recipe file ("img\\name"), read from pictureFolder, the
// folder the file's pictures were unpacked to.
MyImageInfo detailsPictureInfo(const QString& reference, bool cookFile, const QString& pictureFolder = {});
// A stored record as a row (its empty picture names left out).
DetailsRecordRow detailsRecordRow(const ExperienceInfo& record);

class DetailsFoodModel : public ValueListModel<DetailsFoodRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a DetailsLogic makes its models")
public:
  explicit DetailsFoodModel(QObject* parent = nullptr);
};

class DetailsStepModel : public ValueListModel<DetailsStepRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a DetailsLogic makes its models")
public:
  explicit DetailsStepModel(QObject* parent = nullptr);
};

class DetailsRecordModel : public ValueListModel<DetailsRecordRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a DetailsLogic makes its models")
public:
  explicit DetailsRecordModel(QObject* parent = nullptr);
};
