/*
 * Turns stored recipe data into the rows the detail page shows, and defines the models that expose
 * those rows to QML. buildFoodRows filters the ingredient lines, scales their amounts through
 * shownAmount and decides by measured width which lines share a row. detailsRecordRow does the
 * same job for a cooking record, with its pictures resolved by detailsPictureInfo. Each model is
 * just a table of role names and getters over ValueListModel, so a new field of a row reaches
 * delegates only once it has an entry there.
 */
#include "pager/details/details_rows.h"

#include "base/util/amount_scaler.h"
#include "data/info/recipe_info.h"
#include "functionality/image/image_util.h"
#include "functionality/share/cb_file_help.h"

using namespace Qt::StringLiterals;

namespace details_rows {

QString shownAmount(const std::optional<QString>& amount, const std::optional<QString>& people) {
  const QString text = amount.value_or(QString());
  // The servings text is tested before it is parsed, so free text there leaves the amount as
  // stored.
  if (text.isEmpty() || !RecipeInfo::isPeopleNotNullS(people)) return text;
  return AmountScaler::proportionReplaceAllMapped(text, RecipeInfo::isPeopleMulS(people),
                                                  RecipeInfo::peopleDoubleS(people));
}

QString servingsText(const std::optional<QString>& people) {
  return people && !people->isEmpty() ? *people : qtTrId("调整用量");
}

QList<DetailsFoodRow> buildFoodRows(const QList<FoodInfo>& lines, const std::optional<QString>& people,
                                    bool singleColumn, double width, const DetailsFoodMeasure& measure) {
  QList<FoodInfo> kept;
  // Filtered before pairing, so that a dropped line can neither become a partner nor take the
  // place of the first row.
  for (const FoodInfo& line : lines)
    if (!line.isFoodNull()) kept << line;

  const auto amountWidth = [&](const QString& name, const QString& amount, double rowWidth) {
    return recipe_utils::getFoodListProportionMaxWidth(name, amount, measure.nameStyle, measure.amountStyle, rowWidth,
                                                       measure.measure);
  };
  const auto doesNotFit = [&](const QString& n1, const QString& a1, const QString& n2, const QString& a2) {
    return recipe_utils::isSingleLineFood(n1, a1, n2, a2, false, width, measure.nameStyle, measure.amountStyle, false,
                                          measure.measure);
  };

  QList<DetailsFoodRow> rows;
  // Pairing is greedy from the top. For the lines A, B, C and a heading, A and B share a row if
  // they fit, and C is then paired with an empty cell. If A and B do not fit, A stands alone and B
  // is tried with C.
  for (qsizetype i = 0; i < kept.size();) {
    const FoodInfo& line = kept.at(i);
    DetailsFoodRow row;
    row.first = rows.isEmpty();
    row.name = line.name.value_or(QString());
    if (line.isGroup) {
      row.kind = DetailsFoodRow::Kind::heading;
      rows << row;
      ++i;
      continue;
    }
    // Scaled before measuring, because the scaled text is what has to fit and its length can
    // differ from the stored one.
    row.amount = shownAmount(line.proportion, people);
    const bool hasPartner = i + 1 < kept.size() && !kept.at(i + 1).isGroup;
    QString partnerName;
    QString partnerAmount;
    if (hasPartner) {
      partnerName = kept.at(i + 1).name.value_or(QString());
      partnerAmount = shownAmount(kept.at(i + 1).proportion, people);
    }
    // One column skips the measuring. A line without a partner is still measured, against empty
    // texts, so it can end up as a single row as well.
    if (singleColumn || doesNotFit(row.name, row.amount, partnerName, partnerAmount)) {
      row.kind = DetailsFoodRow::Kind::single;
      row.amountWidth = amountWidth(row.name, row.amount, width);
      rows << row;
      ++i;
      continue;
    }
    row.kind = DetailsFoodRow::Kind::pair;
    // Each cell of a pair has half the row, so its amount is limited against width / 2 and not the
    // full width used for a single row.
    row.amountWidth = amountWidth(row.name, row.amount, width / 2);
    if (hasPartner) {
      row.rightName = partnerName;
      row.rightAmount = partnerAmount;
      row.rightAmountWidth = amountWidth(partnerName, partnerAmount, width / 2);
    }
    rows << row;
    // Steps over the partner only when it was placed in this row; otherwise the line ahead is a
    // heading, or the list ends.
    i += hasPartner ? 2 : 1;
  }
  return rows;
}

}  // namespace details_rows

MyImageInfo detailsPictureInfo(const QString& reference, bool cookFile, const QString& pictureFolder) {
  if (!cookFile) return MyImageInfo::userImage(ImageUtil::toDisplayImageUrl(reference));
  // The file names its pictures by their place in the file; the loader reads them by their
  // place below the recipe-file folder.
  return MyImageInfo::cbImage(pictureFolder.isEmpty() ? reference : CBFileHelp::pictureAddress(pictureFolder, reference));
}

DetailsRecordRow detailsRecordRow(const ExperienceInfo& record) {
  DetailsRecordRow row;
  row.uid = record.uid;
  row.text = record.content.value_or(QString());
  row.time = ExperienceInfo::timeText(record.createTime);
  // A record without pictures gives two empty lists. Both lists grow in the same pass, so entry i
  // of references and entry i of pictures are the same picture; skipping an empty name in just one
  // of them would break that.
  for (const QString& reference : record.imageUris.value_or(QStringList())) {
    if (reference.isEmpty()) continue;
    row.references << reference;
    row.pictures << detailsPictureInfo(reference, false).source();
  }
  return row;
}

namespace {
QString kindName(DetailsFoodRow::Kind kind) {
  // There is no default label, so a compiler can warn when a new kind has no name yet. The return
  // after the switch covers single and values outside the enum.
  switch (kind) {
    case DetailsFoodRow::Kind::heading: return u"heading"_s;
    case DetailsFoodRow::Kind::pair: return u"pair"_s;
    case DetailsFoodRow::Kind::single: break;
  }
  return u"single"_s;
}
QString contentName(StepShowContentType content) {
  switch (content) {
    case StepShowContentType::image: return u"image"_s;
    case StepShowContentType::imageAndText: return u"imageAndText"_s;
    case StepShowContentType::text: break;
  }
  return u"text"_s;
}
}  // namespace

// The role names are the contract with the delegates, which look values up by name; renaming one
// here needs the same change in QML.
DetailsFoodModel::DetailsFoodModel(QObject* parent)
    : ValueListModel<DetailsFoodRow>(
          {
              {"kind", [](const DetailsFoodRow& r) { return QVariant(kindName(r.kind)); }},
              {"name", [](const DetailsFoodRow& r) { return QVariant(r.name); }},
              {"amount", [](const DetailsFoodRow& r) { return QVariant(r.amount); }},
              {"rightName", [](const DetailsFoodRow& r) { return QVariant(r.rightName); }},
              {"rightAmount", [](const DetailsFoodRow& r) { return QVariant(r.rightAmount); }},
              {"amountWidth", [](const DetailsFoodRow& r) { return QVariant(r.amountWidth); }},
              {"rightAmountWidth", [](const DetailsFoodRow& r) { return QVariant(r.rightAmountWidth); }},
              {"first", [](const DetailsFoodRow& r) { return QVariant(r.first); }},
          },
          parent) {}

// The step's number is called "stepIndex" because "index" in a QML delegate already means the
// row's place in the view. The placement enum is reduced to a bool, so a third placement would
// read as not embedded.
DetailsStepModel::DetailsStepModel(QObject* parent)
    : ValueListModel<DetailsStepRow>(
          {
              {"stepIndex", [](const DetailsStepRow& r) { return QVariant(r.index); }},
              {"label", [](const DetailsStepRow& r) { return QVariant(r.label); }},
              {"text", [](const DetailsStepRow& r) { return QVariant(r.text); }},
              {"picture", [](const DetailsStepRow& r) { return QVariant(r.picture); }},
              {"reference", [](const DetailsStepRow& r) { return QVariant(r.reference); }},
              {"content", [](const DetailsStepRow& r) { return QVariant(contentName(r.content)); }},
              {"embed", [](const DetailsStepRow& r) { return QVariant(r.placement == ImageShowType::embed); }},
              {"isNull", [](const DetailsStepRow& r) { return QVariant(r.isNull); }},
          },
          parent) {}

// "text" is also a role of the step model. DetailsPageRows gives equal names one number, so a
// delegate reads it the same way for both kinds of row.
DetailsRecordModel::DetailsRecordModel(QObject* parent)
    : ValueListModel<DetailsRecordRow>(
          {
              {"uid", [](const DetailsRecordRow& r) { return QVariant(r.uid); }},
              {"text", [](const DetailsRecordRow& r) { return QVariant(r.text); }},
              {"time", [](const DetailsRecordRow& r) { return QVariant(r.time); }},
              {"pictures", [](const DetailsRecordRow& r) { return QVariant(r.pictures); }},
              {"references", [](const DetailsRecordRow& r) { return QVariant(r.references); }},
          },
          parent) {}
