/*
 * Drives one recipe page: it takes the recipe's uid or a file's recipe, the mode and the window's
 * size, and derives the row models, metrics and texts that the page shows. init loads m_recipe,
 * which the getters and the rebuild methods read; actions change that copy, rebuild what depends
 * on it and pass the change to the recipe controller. Work that waits runs as a coroutine started
 * through start and keeps a QPointer to the page, because the page may be destroyed during the
 * wait. Generation counters drop the results of loads that a newer one has overtaken.
 */
#include "pager/details/details_logic.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "controller/recipe_star.h"
#include "data/info/record_limits.h"
#include "view/kit/write_failure.h"
#include "view/popup/edit_graphic_page_opener.h"

#include <QQmlEngine>

#include <QFontMetricsF>
#include <algorithm>
#include <QSet>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QVariantMap insetsMap(const DetailsInsets& i) {
  return {{u"left"_s, i.left}, {u"top"_s, i.top}, {u"right"_s, i.right}, {u"bottom"_s, i.bottom}};
}

// Absent and empty text count as the same.
bool isBlank(const std::optional<QString>& text) { return !text || text->isEmpty(); }

// Runs a task of this page; its failure is logged by the detached runner.
void start(QCoro::Task<void> task) { runDetached(std::move(task)); }

// pageTypeOf casts a name's position in this list to DetailsPageType, so the order has to follow
// the enum's values.
const QStringList kModeNames{u"normal"_s, u"planCooking"_s, u"singleCookFile"_s, u"listCookFile"_s};

}  // namespace

DetailsLogic::DetailsLogic(QObject* parent) : WindowCapabilityInputs(parent) {
  // A single shot with interval 0 fires once control is back in the event loop. Width, height and
  // insets set in one go therefore lead to one theme update instead of three.
  m_resize.setSingleShot(true);
  m_resize.setInterval(0);
  connect(&m_resize, &QTimer::timeout, this, [this] {
    // The insets are compared on their own because update is given only the width and the height.
    if (!m_theme.update(m_windowWidth, m_windowHeight) && m_theme.windowPadding() == m_insets) return;
    themeUpdate();
  });
  updateTag();
}

DetailsLogic::~DetailsLogic() {
  // The hold is taken in initTask; a page that was never initialised has nothing to release.
  if (m_releaseAwake) m_releaseAwake();
}

// Type value 0, index 2, uid "abc" and scope "x" give "tag_det_0-2-abc-x"; without a scope the
// last part and its dash are left out.
QString DetailsLogic::tagOf(const QString& uid, DetailsPageType type, int index, const QString& scope) {
  QString tag = u"tag_det_"_s + QString::number(static_cast<int>(type)) + u'-' + QString::number(index) + u'-' + uid;
  if (!scope.isEmpty()) tag += u'-' + scope;
  return tag;
}

// Accepts a mode's name or its number. "listCookFile" and 3 both give the value 3, and the text
// "2" is no name but still converts to 2. An unknown name, a number out of range or an unset value
// falls back to normal.
DetailsPageType DetailsLogic::pageTypeOf(const QVariant& mode) {
  if (mode.typeId() == QMetaType::QString) {
    const qsizetype named = kModeNames.indexOf(mode.toString());
    if (named >= 0) return static_cast<DetailsPageType>(named);
  }
  bool ok = false;
  const int number = mode.toInt(&ok);
  if (ok && number >= 0 && number < kModeNames.size()) return static_cast<DetailsPageType>(number);
  return DetailsPageType::normal;
}

QUrl DetailsLogic::pageUrl() { return AppPage::recipeDetailsPage(); }

QVariantMap DetailsLogic::recipeArguments(const QString& uid) { return AppPage::recipeDetailsArguments(uid); }

QVariantMap DetailsLogic::cookFileArguments(const RecipeInfo& recipe, bool single, const QString& pictureFolder) {
  return {{u"cookFileRecipe"_s, QVariant::fromValue(recipe)},
          {u"mode"_s, single ? u"singleCookFile"_s : u"listCookFile"_s},
          {u"pictureFolder"_s, pictureFolder}};
}

std::shared_ptr<DetailsPorts> DetailsLogic::programPorts() {
  // The ports cannot be made before the page has its PagePorts, so using them too early throws
  // instead of returning null.
  if (!m_pagePorts) throw std::logic_error("the recipe page was given no PagePorts");
  // The two callbacks may be called after the page has gone. They look the navigator and the
  // dialogs up at call time and answer null once the page no longer exists.
  QPointer<DetailsLogic> self(this);
  return m_pagePorts->details(
      this, [self]() -> Navigator* { return self ? self->m_navigator.data() : nullptr; },
      [self]() -> DialogKit* { return self ? self->m_dialogs.data() : nullptr; });
}

DetailsPorts& DetailsLogic::ports() {
  // Made on first use and then kept, so the page's inputs can be set before anything asks for the
  // ports.
  if (!m_ports) m_ports = programPorts();
  return *m_ports;
}

void DetailsLogic::setFoodMeasure(DetailsFoodMeasure measure) {
  // Replaces the font measuring that rebuildFoodRows otherwise sets up itself, so the rows are
  // laid out again at once.
  m_measure = std::move(measure);
  rebuildFoodRows();
}

// ---------------------------------------------------------------- inputs

void DetailsLogic::setRecipeId(const QString& uid) {
  if (m_uid == uid) return;
  // Only the uid and the tag change here; the recipe itself is read by init.
  m_uid = uid;
  updateTag();
  Q_EMIT inputsChanged();
}

void DetailsLogic::setCookFileRecipe(const QVariant& recipe) {
  m_givenRecipe = recipe;
  // A file's recipe has the page's own uid when the opener gave none.
  if (m_uid.isEmpty() && recipe.canConvert<RecipeInfo>()) m_uid = recipe.value<RecipeInfo>().uid;
  updateTag();
  Q_EMIT inputsChanged();
}

void DetailsLogic::setPictureFolder(const QString& folder) {
  if (m_pictureFolder == folder) return;
  m_pictureFolder = folder;
  Q_EMIT inputsChanged();
}

void DetailsLogic::setMode(const QVariant& mode) {
  m_mode = mode;
  // The page type decides the column widths and whether this is a file's page, so the tag, the
  // metrics and the food rows all have to follow it.
  m_pageType = pageTypeOf(mode);
  updateTag();
  Q_EMIT inputsChanged();
  Q_EMIT metricsChanged();
  rebuildFoodRows();
}

void DetailsLogic::setIndex(int index) {
  if (m_index == index) return;
  m_index = index;
  updateTag();
  Q_EMIT inputsChanged();
}

void DetailsLogic::setScope(const QString& scope) {
  if (m_scope == scope) return;
  m_scope = scope;
  updateTag();
  Q_EMIT inputsChanged();
}

void DetailsLogic::updateTag() {
  // A list's page of a recipe is scoped by this controller itself, so the same recipe
  // reached twice (A → B → A) never shares one.
  QString scope = m_scope;
  // The object's address is unique among living pages. It replaces the given scope only for a
  // normal page with index -1; a file's page gets no scope at all in the tag.
  if (m_pageType == DetailsPageType::normal && m_index == -1)
    scope = QString::number(reinterpret_cast<quintptr>(this));
  const QString tag = tagOf(m_uid, m_pageType, m_index, isCookFile() ? QString() : scope);
  if (tag == m_tag) return;
  m_tag = tag;
  Q_EMIT tagChanged();
}

void DetailsLogic::setWindowWidth(qreal width) {
  if (m_windowWidth == width) return;
  m_windowWidth = width;
  Q_EMIT windowChanged();
  // Starting a running timer again only restarts it, so repeated changes still end in one update.
  m_resize.start();
}

void DetailsLogic::setWindowHeight(qreal height) {
  if (m_windowHeight == height) return;
  m_windowHeight = height;
  Q_EMIT windowChanged();
  m_resize.start();
}

QVariantMap DetailsLogic::windowInsets() const { return insetsMap(m_insets); }

void DetailsLogic::setWindowInsets(const QVariantMap& insets) {
  const DetailsInsets next{insets.value(u"left"_s).toDouble(), insets.value(u"top"_s).toDouble(),
                           insets.value(u"right"_s).toDouble(), insets.value(u"bottom"_s).toDouble()};
  if (next == m_insets) return;
  m_insets = next;
  Q_EMIT windowChanged();
  m_resize.start();
}

void DetailsLogic::setTextScale(qreal scale) {
  if (m_textScale == scale) return;
  m_textScale = scale;
  Q_EMIT windowChanged();
  // The text scale enters only the measured width of the food texts, so the theme stays as it is.
  rebuildFoodRows();
}

void DetailsLogic::themeUpdate() {
  // Has to be read before m_theme is replaced below, or the old width class would be lost.
  const bool classChanged = m_theme.sizeType() != DetailsPageTheme::sizeTypeOf(m_windowWidth);
  m_theme = DetailsPageTheme(m_windowWidth, m_windowHeight, m_insets);
  Q_EMIT metricsChanged();
  rebuildFoodRows();
  // Placement depends on the width class only; sizes already read are reused.
  if (classChanged && hasRecipe()) loadStepImageTypeData();
}

// ---------------------------------------------------------------- outputs

QVariantMap DetailsLogic::metrics() const {
  const DetailsPageTheme& t = m_theme;
  const DetailsPageType type = m_pageType;
  // The cover runs to the window's edges on a narrow window, except on the planCooking page. This
  // also picks its height: a width of 400 gives 384 with full bleed (0.96) and 247.2 without
  // (0.618).
  const bool fullBleed = t.isNarrow() && type != DetailsPageType::planCooking;
  const double content = t.contentWidth(type);
  // On a wider window the food column stands beside the cover and takes its width from the
  // content.
  const double coverWidth = t.isNarrow() ? content : content - t.foodWidth(type);
  // Above 720 the grid takes a third of the window after 24 is taken off: 1000 gives about 325.3.
  // Up to 720 it takes the full width, and the value returned below is capped by the column.
  const double recordGrid = m_windowWidth > 720 ? (m_windowWidth - 24) / 3 : m_windowWidth;
  return {
      {u"sizeType"_s, static_cast<int>(t.sizeType())},
      {u"narrow"_s, t.isNarrow()},
      {u"wide"_s, t.isWide()},
      {u"basePaddingH"_s, t.basePaddingH()},
      {u"basePaddingV"_s, t.basePaddingV()},
      {u"contentWidth"_s, content},
      {u"foodWidth"_s, t.foodWidth(type)},
      {u"slideLeftBarWidth"_s, t.slideLeftBarWidth()},
      {u"pagerPadding"_s, insetsMap(t.pagerPadding(type))},
      {u"mobilePadding"_s, insetsMap(t.mobilePadding())},
      {u"mobilePaddingExp"_s, insetsMap(t.mobilePaddingExp())},
      {u"padLeftLayoutPadding"_s, insetsMap(t.padLeftLayoutPadding())},
      {u"padRightLayoutPadding"_s, insetsMap(t.padRightLayoutPadding())},
      {u"padRightLayoutPaddingExp"_s, insetsMap(t.padRightLayoutPaddingExp())},
      {u"coverFullBleed"_s, fullBleed},
      {u"coverWidth"_s, coverWidth},
      {u"coverHeight"_s, coverWidth * (fullBleed ? 0.96 : 0.618)},
      // A recipe file's page without a cover leaves room for its floating back button
      // (8 below the top inset, 40 high) so the button never covers the name.
      {u"coverEmptyHeight"_s, !fullBleed         ? 0.0
                              : isCookFileType(type) ? t.windowPadding().top + 56
                                                     : std::max(t.windowPadding().top, 16.0)},
      {u"titleSize"_s, t.titleTextSize()},
      {u"subHeadSize"_s, t.subHeadTextSize()},
      {u"bodySize"_s, t.bodyTextSize()},
      {u"foodSize"_s, t.foodTextSize()},
      {u"foodRowWidth"_s, foodRowWidth()},
      // A record's picture grid, never wider than its column.
      {u"recordGridWidth"_s, std::min(recordGrid, t.isNarrow() ? content : content - t.foodWidth(type))},
      {u"markWidth"_s, DetailsPageTheme::kMarkWidth},
      {u"markGap"_s, DetailsPageTheme::kMarkGap},
      {u"maxContentWidth"_s, DetailsPageTheme::kMaxContentWidth},
  };
}

QString DetailsLogic::name() const { return m_recipe ? m_recipe->recipeName.value_or(QString()) : QString(); }

QString DetailsLogic::nameShow() const { return m_recipe ? m_recipe->recipeNameShow() : QString(); }

QString DetailsLogic::description() const {
  return m_recipe ? m_recipe->recipeDescription.value_or(QString()) : QString();
}

QString DetailsLogic::tagLine() const {
  if (!m_recipe || !m_recipe->tagList) return {};
  QStringList names;
  for (const TagInfo& tag : *m_recipe->tagList) names << tag.tagName;
  return names.join(u'·');
}

QString DetailsLogic::cover() const {
  // hasCover has to come first, because the next line dereferences coverUri.
  if (!m_recipe || !m_recipe->hasCover()) return {};
  return detailsPictureInfo(*m_recipe->coverUri, isCookFile(), m_pictureFolder).source();
}

bool DetailsLogic::hasTitleBlock() const {
  // name() is tested and not nameShow(), so the block depends on the name stored in the recipe.
  // One of name, tags or web address is enough.
  return m_recipe && (!name().isEmpty() || !tagLine().isEmpty() || !isBlank(m_recipe->originUri));
}

QStringList DetailsLogic::originButtons() const {
  QStringList out;
  if (!m_recipe) return out;
  if (!isBlank(m_recipe->originUri)) out << *m_recipe->originUri;
  // The origin gets a button of its own only when it differs from the web address, so one address
  // is not listed twice.
  if (m_recipe->isOriginRecipe() && m_recipe->origin != m_recipe->originUri) out << *m_recipe->origin;
  return out;
}

bool DetailsLogic::starred() const { return m_recipe && m_recipe->todoTime.has_value(); }

QString DetailsLogic::servingsText() const {
  return details_rows::servingsText(m_recipe ? m_recipe->people : std::nullopt);
}

bool DetailsLogic::showServingsButton() const {
  // The button and the label exclude each other through isCookFile, and neither is shown when the
  // recipe has no servings.
  return !isCookFile() && m_recipe && RecipeInfo::isPeopleNotNullS(m_recipe->people);
}

bool DetailsLogic::showServingsLabel() const {
  return isCookFile() && m_recipe && RecipeInfo::isPeopleNotNullS(m_recipe->people);
}

bool DetailsLogic::showFoodMenu() const { return !isCookFile(); }

QStringList DetailsLogic::foodMenu() const {
  if (isCookFile()) return {};
  // The order counts: runFoodMenu takes 0 as the servings entry and 1 as the shopping entry.
  return {servingsText(), qtTrId("加入采购")};
}

bool DetailsLogic::hasFood() const { return m_recipe && !FoodInfo::isNull(m_recipe->foodList); }

bool DetailsLogic::hasSteps() const { return m_recipe && !StepInfo::isNull(m_recipe->stepList); }

QVariantList DetailsLogic::moreMenu() const {
  const auto entry = [](const QString& label, const QString& value, bool isDelete = false) {
    return QVariant(QVariantMap{{u"label"_s, label}, {u"value"_s, value}, {u"isDelete"_s, isDelete}});
  };
  return {entry(qtTrId("添加记录"), u"record"_s),
          entry(starred() ? qtTrId("移除星标") : qtTrId("加入星标"), u"todo"_s),
          entry(qtTrId("分享菜谱"), u"share"_s),
          entry(qtTrId("复制菜谱"), u"copyRecipe"_s),
          entry(qtTrId("删除菜谱"), u"del"_s, true)};
}

double DetailsLogic::foodRowWidth() const {
  const DetailsPageType type = m_pageType;
  const double column = m_theme.foodWidth(type);
  // The padding has to be the one of the layout in use. A column of 300 with 16 on either side
  // leaves 268, and a column narrower than its padding gives 0 instead of a negative width.
  const DetailsInsets pad = m_theme.isNarrow() ? m_theme.mobilePadding() : m_theme.padLeftLayoutPadding();
  return std::max(0.0, column - pad.left - pad.right);
}

// ---------------------------------------------------------------- loading

void DetailsLogic::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void DetailsLogic::init() { start(initTask()); }

QCoro::Task<void> DetailsLogic::initTask() {
  // Each load takes a new number; the check further down compares it to see whether a later load
  // has begun.
  const quint64 generation = ++m_initGeneration;
  QPointer<DetailsLogic> self(this);
  // init may run again, as it does after an edit, but the screen is held only once because the
  // destructor releases only once.
  if (!m_releaseAwake) m_releaseAwake = ports().holdScreenAwake();
  if (m_theme.update(m_windowWidth, m_windowHeight)) m_theme = DetailsPageTheme(m_windowWidth, m_windowHeight, m_insets);
  std::optional<RecipeInfo> loaded;
  QStringList others;
  const QString uid = m_uid;
  std::exception_ptr failure;
  try {
    // Only a page that shows no file has its check time updated.
    if (!isCookFile() && m_recipes) m_recipes->updateRecipeLastCheckTime(uid);
    // A file's page uses the recipe it was given. If that value holds no recipe, the uid is looked
    // up like on any other page.
    if (isCookFile() && m_givenRecipe.canConvert<RecipeInfo>()) loaded = m_givenRecipe.value<RecipeInfo>();
    else if (m_recipes) loaded = m_recipes->getRecipe(uid, true);
    if (loaded && m_recipes) {
      // Collects the shown names of the other recipes in list order. Two others both shown as
      // "Soup" add it once, and this recipe is left out by its id, not by its name.
      QSet<QString> seen;
      for (const ShowRecipeRow& row : m_recipes->showRecipeList()) {
        if (!row || row->id == uid) continue;
        const QString shown = recipeNameShow(*row);
        if (!seen.contains(shown)) {
          seen.insert(shown);
          others << shown;
        }
      }
    }
  } catch (const std::exception& e) {
    if (m_telemetry) m_telemetry->error(u"recipe details load failed"_s, e);
    // With loaded emptied, the page ends in the error state below instead of showing a
    // half-finished load.
    loaded.reset();
  }
  // The result is dropped when the page has gone or a newer load has started.
  if (!self || generation != m_initGeneration) co_return;
  m_recipe = std::move(loaded);
  if (m_otherRecipeNames != others) {
    m_otherRecipeNames = others;
    Q_EMIT otherRecipeNamesChanged();
  }
  refresh();
  setPagerState(m_recipe ? PagerState::ok : PagerState::error);
  // Started after refresh, so the steps are already on the page with the default placement while
  // picture sizes are read.
  if (m_recipe) loadStepImageTypeData();
}

void DetailsLogic::refresh() {
  // The models are rebuilt before the signals go out, so a handler of recipeChanged finds rows
  // that match the recipe.
  rebuildFoodRows();
  rebuildSteps();
  rebuildRecords();
  Q_EMIT recipeChanged();
  Q_EMIT metricsChanged();
}

void DetailsLogic::rebuildFoodRows() {
  if (!m_recipe) {
    m_foodModel.setRows({});
    return;
  }
  DetailsFoodMeasure measure;
  if (m_measure) {
    measure = *m_measure;
  } else {
    QFont font;
    // Qt font sizes in pixels have to be above zero, hence the lower bound of 1. A size of 16 at
    // scale 1.25 gives 20.
    font.setPixelSize(std::max(1, qRound(m_theme.foodTextSize() * m_textScale)));
    font.setWeight(QFont::Medium);
    measure.nameStyle = font;
    measure.amountStyle = font;
    measure.measure = [](const QString& text, const QFont& style) { return QFontMetricsF(style).horizontalAdvance(text); };
  }
  const bool single = ports().isFoodSingleColumn();
  // Here a row counts as the same only when all of it is equal, since food rows are not matched by
  // a key.
  m_foodModel.updateRows(details_rows::buildFoodRows(m_recipe->foodList.value_or(QList<FoodInfo>()), m_recipe->people,
                                                     single, foodRowWidth(), measure),
                         [](const DetailsFoodRow& a, const DetailsFoodRow& b) { return a == b; }, std::equal_to<>());
}

void DetailsLogic::rebuildSteps() {
  QList<DetailsStepRow> rows;
  if (m_recipe && !StepInfo::isNull(m_recipe->stepList)) {
    const QList<StepInfo>& steps = *m_recipe->stepList;
    for (qsizetype k = 0; k < steps.size(); ++k) {
      const StepInfo& step = steps.at(k);
      DetailsStepRow row;
      row.index = int(k);
      row.text = step.description.value_or(QString());
      // The number leads the text; a step without text shows none.
      if (!row.text.isEmpty()) row.label = StepInfo::getStepShowIndex(steps, k);
      row.reference = step.imageUri.value_or(QString());
      if (!row.reference.isEmpty())
        row.picture =
            detailsPictureInfo(row.reference, isCookFile() || step.isCookFile.value_or(false), m_pictureFolder).source();
      row.content = step.stepShowContentType();
      // m_stepImageTypes is empty while sizes are being read, so every step has its picture below
      // the text until the load ends.
      row.placement = k < m_stepImageTypes.size() ? m_stepImageTypes.at(k) : ImageShowType::vSort;
      row.isNull = step.isStepNull();
      rows << row;
    }
  }
  // Delegates stay where the steps stay, so the column keeps its scroll position.
  m_stepModel.updateRows(rows, [](const DetailsStepRow& a, const DetailsStepRow& b) {
    // The placement is left out of this comparison on purpose of identity: a step whose placement
    // changes is still the same step and is updated in place.
    return a.index == b.index && a.reference == b.reference && a.text == b.text;
  }, std::equal_to<>());
  Q_EMIT stepsChanged();
}

void DetailsLogic::rebuildRecords() {
  QList<DetailsRecordRow> rows;
  // A recipe file's page shows no records, even if the recipe carries some.
  if (m_recipe && m_recipe->expList && !isCookFile()) {
    for (const ExperienceInfo& record : *m_recipe->expList) rows << detailsRecordRow(record);
  }
  m_recordModel.updateRows(
      rows, [](const DetailsRecordRow& a, const DetailsRecordRow& b) { return a.uid == b.uid; }, std::equal_to<>());
}

void DetailsLogic::loadStepImageTypeData() { start(loadStepImageTypeTask()); }

QCoro::Task<std::optional<ImageShowType>> DetailsLogic::loadImage(MyImageInfo picture) {
  if (picture.isEmpty()) co_return std::nullopt;
  const QString key = picture.source();
  // value gives a default QSize for an unknown key. That size is invalid, which is how a picture
  // not read before is told apart.
  QSize size = m_pictureSizes.value(key);
  if (!size.isValid()) {
    QPointer<DetailsLogic> self(this);
    auto read = ports().imageSize(picture);
    const std::optional<QSize> got = co_await std::move(read);
    if (!got || got->isEmpty()) co_return std::nullopt;
    size = *got;
    // The size is remembered only if the page still exists; the answer itself needs no page.
    if (self) m_pictureSizes.insert(key, size);
  }
  // Only a picture wider than high goes below the text: 1200 by 800 gives 1.5 and vSort, while 800
  // by 800 gives exactly 1 and embed, as does 600 by 800. The cast keeps the division from being
  // cut to a whole number.
  co_return double(size.width()) / size.height() > 1 ? ImageShowType::vSort : ImageShowType::embed;
}

QCoro::Task<void> DetailsLogic::loadStepImageTypeTask() {
  const quint64 generation = ++m_placementGeneration;
  QPointer<DetailsLogic> self(this);
  m_stepPagerState = PagerState::loading;
  // Placements belong to steps by index, so the old ones are removed before they could be applied
  // to a changed list of steps.
  m_stepImageTypes.clear();
  rebuildSteps();
  QList<ImageShowType> types;
  // The steps, the width class and the folder are copied before the first wait, so the loop works
  // on one consistent state even if the page changes or goes.
  const QList<StepInfo> steps = m_recipe && !StepInfo::isNull(m_recipe->stepList) ? *m_recipe->stepList : QList<StepInfo>();
  const bool sideBySide = m_theme.isWide();
  const bool cookFile = isCookFile();
  const QString folder = m_pictureFolder;
  for (const StepInfo& step : steps) {
    // Only a wide page has room beside the text, and only a step with both picture and text has a
    // choice to make. The others skip the size read.
    if (!sideBySide || step.stepShowContentType() != StepShowContentType::imageAndText) {
      types << ImageShowType::vSort;
      continue;
    }
    const MyImageInfo picture =
        detailsPictureInfo(step.imageUri.value_or(QString()), cookFile || step.isCookFile.value_or(false), folder);
    std::optional<ImageShowType> placed;
    QString failure;
    try {
      auto load = loadImage(picture);
      placed = co_await std::move(load);
      if (!placed) failure = u"no size"_s;
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    // An unreadable picture goes below its text; the other steps keep their places.
    if (!failure.isEmpty() && m_telemetry)
      m_telemetry->error(u"recipe details step picture size"_s, failure + u" "_s + picture.path);
    // Exactly one entry is added per step, also on failure. A skipped entry would shift the
    // placement of all later steps.
    types << placed.value_or(ImageShowType::vSort);
  }
  // A newer run has cleared the list and will fill it itself, so this older result must not
  // overwrite it.
  if (!self || generation != m_placementGeneration) co_return;
  m_stepImageTypes = types;
  m_stepPagerState = PagerState::ok;
  rebuildSteps();
}

void DetailsLogic::firstFrameShown() {
  // The view is recorded once per page object, however often the page reports a frame.
  if (m_surfaceRecorded) return;
  m_surfaceRecorded = true;
  if (m_telemetry) m_telemetry->screenViewed(u"recipe_details"_s);
}

// ---------------------------------------------------------------- actions

void DetailsLogic::todoOnClick() {
  if (!m_recipe) return;
  const bool nowStarred = !m_recipe->todoTime.has_value();
  // The holder stamps the star's time; the page shows what it stored.
  m_recipe->todoTime = m_recipes ? starRecipe(*m_recipes, m_uid, nowStarred) : std::nullopt;
  Q_EMIT recipeChanged();
  snack(nowStarred ? qtTrId("添加成功") : qtTrId("移除成功"), SnackBarColor::ok);
}

void DetailsLogic::copyRecipe() {
  if (!m_recipe || !m_recipes) return;
  m_recipes->copyRecipe(*m_recipe);
  // A copy's snack bar must not sit under a kit dialog.
  if (m_dialogs) m_dialogs->closeDialogWith();
  snack(qtTrId("复制完成，可在首页查看"), SnackBarColor::ok);
}

void DetailsLogic::delOnClick() { start(delTask()); }

QCoro::Task<void> DetailsLogic::delTask() {
  if (!m_recipe) co_return;
  QPointer<DetailsLogic> self(this);
  // Copied before the wait, so the recipe deleted is the one the question was asked about.
  const QString uid = m_uid;
  auto asked = ports().confirmDelete(m_recipe->recipeNameShow());
  const bool confirmed = co_await std::move(asked);
  // Both a refusal and a page that has gone end here, before anything is deleted.
  if (!confirmed || !self) co_return;
  if (m_recipes) m_recipes->delRecipeConfirmed(uid);
  Q_EMIT closeRequested();
}

void DetailsLogic::editOnClick() { start(editTask()); }

QCoro::Task<void> DetailsLogic::editTask() {
  if (!m_recipe) co_return;
  QPointer<DetailsLogic> self(this);
  auto edit = ports().openEditor(*m_recipe);
  co_await std::move(edit);
  if (!self) co_return;
  // The recipe is loaded again whatever the editor did, so all rows and texts come from the stored
  // recipe and not from the copy given to the editor.
  auto reload = initTask();
  co_await std::move(reload);
}

void DetailsLogic::addPlanOnClick() {
  // The pop-up reads the recipe's servings factor itself.
  if (m_recipe && m_planPop) m_planPop->openAdd(m_recipe->recipeNameShow(), m_uid);
}

void DetailsLogic::addNoteOnClick() { start(addNoteTask()); }

QCoro::Task<void> DetailsLogic::addNoteTask() {
  if (!m_recipe || isCookFile()) co_return;
  QPointer<DetailsLogic> self(this);
  auto opened = ports().newRecord(m_uid);
  const std::optional<ExperienceInfo> record = co_await std::move(opened);
  // m_recipe is tested again after the wait, because a load in between may have ended without a
  // recipe.
  if (!self || !m_recipe) co_return;
  if (record) {
    ExperienceInfo stored = *record;
    // The list takes the record as addExpFromData returns it, not as the pop-up gave it.
    if (m_recipes) stored = m_recipes->addExpFromData(*record);
    // A recipe without records may have no list at all, so the first record creates it.
    if (!m_recipe->expList) m_recipe->expList = QList<ExperienceInfo>();
    m_recipe->expList->prepend(stored);
    if (m_syncs) m_syncs->request();
  }
  rebuildRecords();
}

void DetailsLogic::openExperience(const QString& recordUid) { start(openExperienceTask(recordUid)); }

// recordUid is taken by value: a reference parameter could dangle once the coroutine has been
// suspended.
QCoro::Task<void> DetailsLogic::openExperienceTask(QString recordUid) {
  if (!m_recipe || !m_recipe->expList || !m_recipes) co_return;
  std::optional<ExperienceInfo> record;
  for (const ExperienceInfo& r : *m_recipe->expList)
    if (r.uid == recordUid) record = r;
  if (!record) co_return;
  QPointer<DetailsLogic> self(this);
  auto opened = ports().updateRecord(*m_recipes, *record);
  const std::optional<ExperienceInfo> result = co_await std::move(opened);
  if (!self || !m_recipe) co_return;
  if (result && m_recipe->expList) {
    // The edited record moves to the front: editing B in A, B, C gives B, A, C. It is removed by
    // uid first, so it does not appear twice.
    m_recipe->expList->removeIf([&](const ExperienceInfo& r) { return r.uid == result->uid; });
    m_recipe->expList->prepend(*result);
  }
  rebuildRecords();
}

void DetailsLogic::deleteRecord(const QString& recordUid) {
  if (!m_recipe || !m_recipe->expList) return;
  // A copy is needed because the record leaves the list before delExp is given it.
  std::optional<ExperienceInfo> record;
  for (const ExperienceInfo& r : *m_recipe->expList)
    if (r.uid == recordUid) record = r;
  if (!record) return;
  m_recipe->expList->removeIf([&](const ExperienceInfo& r) { return r.uid == recordUid; });
  rebuildRecords();
  if (m_recipes) m_recipes->delExp(*record);
  if (m_syncs) m_syncs->request();
}

void DetailsLogic::openWebOnClick(const QString& address) {
  if (address.isEmpty()) {
    // Shown as written.
    snack(u"网址为空，请先填写网址"_s, SnackBarColor::error);
    return;
  }
  // Having no link opener is reported to the user in the same way as an address that fails to
  // open.
  if (!m_links || !m_links->openLink(address)) snack(qtTrId("当前网址不能打开"), SnackBarColor::error);
}

void DetailsLogic::copyOrigin(const QString& address) {
  if (m_clipboard) m_clipboard->copy(address);
  snack(qtTrId("已复制到粘贴板"), SnackBarColor::ok);
}

void DetailsLogic::imageOnclick() {
  if (!m_recipe || !m_recipe->hasCover()) return;
  openImageListPager(0, {*m_recipe->coverUri});
}

void DetailsLogic::openImageListPager(int index, const QStringList& references) {
  // A recipe file's pictures are not in the store: they do not open the gallery.
  if (isCookFile() || references.isEmpty() || !m_navigator) return;
  // The index is kept within the list: with three pictures, 5 becomes 2 and -1 becomes 0. The test
  // for an empty list above is needed here, since clamp requires the upper bound not to be below
  // the lower one.
  m_navigator->openPage(AppPage::modulePage(u"pager/gallery/GalleryPager.qml"_s),
                        {{u"images"_s, references}, {u"index"_s, std::clamp(index, 0, int(references.size()) - 1)}});
}

void DetailsLogic::openStepPicture(int stepIndex) {
  if (!m_recipe || !m_recipe->stepList || stepIndex < 0 || stepIndex >= m_recipe->stepList->size()) return;
  const QString reference = m_recipe->stepList->at(stepIndex).imageUri.value_or(QString());
  // The gallery gets this one picture alone, so its index there is 0 and not the step's index.
  if (!reference.isEmpty()) openImageListPager(0, {reference});
}

void DetailsLogic::exitOnClick() { Q_EMIT closeRequested(); }

void DetailsLogic::shareAs(int kind) { start(shareTask(kind)); }

QCoro::Task<void> DetailsLogic::shareTask(int kind) {
  if (!m_recipe) co_return;
  QPointer<DetailsLogic> self(this);
  // The local shared pointer keeps the ports alive during the wait, even if the page and its own
  // pointer go.
  std::shared_ptr<DetailsPorts> ports = m_ports ? m_ports : programPorts();
  if (!m_ports) m_ports = ports;
  std::exception_ptr failure;
  try {
    auto shared = ports->share(kind, *m_recipe);
    co_await std::move(shared);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The Markdown archive's failures end here; the others go to the program's handling.
  if (kind != 2) std::rethrow_exception(failure);
  try {
    // Kind 2 ends here: the exception is rethrown only to get at its type for the telemetry, and
    // nothing leaves this task for a std::exception.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    if (self && m_telemetry) m_telemetry->error(u"share markdown failed"_s, e);
  }
}

void DetailsLogic::runMenu(const QString& value) {
  // A value that matches none of these does nothing.
  if (value == u"record"_s) addNoteOnClick();
  else if (value == u"todo"_s) todoOnClick();
  else if (value == u"copyRecipe"_s) copyRecipe();
  else if (value == u"del"_s) delOnClick();
  // "share" opens the share sheet in the page.
}

void DetailsLogic::addToShopping() {
  if (!m_recipe || !m_shopping) return;
  m_shopping->addRecipeToList(*m_recipe, u"recipe"_s);
  // The snack bar's action can be pressed after this page has closed, so it captures the navigator
  // and not the page.
  QPointer<Navigator> navigator = m_navigator;
  snack(qtTrId("添加成功"), SnackBarColor::ok, qtTrId("查看"), [navigator] {
    if (navigator) AppPage::openBuyTodoPager(*navigator);
  });
}

void DetailsLogic::runFoodMenu(int value) {
  // The numbers are the positions in foodMenu.
  if (value == 0) changeServings();
  else if (value == 1) addToShopping();
}

void DetailsLogic::changeServings() { start(changeServingsTask()); }

QCoro::Task<void> DetailsLogic::changeServingsTask() {
  if (!m_recipe || isCookFile()) co_return;
  QPointer<DetailsLogic> self(this);
  const std::optional<QString> people = m_recipe->people;
  // Without servings the dialog gets no factor at all, instead of a number that would look like a
  // choice.
  const std::optional<double> factor =
      RecipeInfo::isPeopleNotNullS(people) ? std::optional(RecipeInfo::peopleDoubleS(people)) : std::nullopt;
  auto asked = ports().adjustServings(factor, RecipeInfo::isPeopleMulS(people), m_recipe->foodList.value_or(QList<FoodInfo>()));
  const std::optional<JustRecipeFoodInfo> choice = co_await std::move(asked);
  if (!self || !m_recipe || !choice) co_return;
  const QString text = choice->peopleText.value_or(QString());
  // clear removes the servings text and val stores the chosen one; both leave the ingredient
  // amounts alone. def writes the scaled amounts into the ingredients and then drops the servings,
  // since keeping them would scale the amounts a second time.
  switch (choice->activity) {
    case AdjustFoodActivity::clear: {
      auto set = setPeopleTask(std::nullopt);
      co_await std::move(set);
      break;
    }
    case AdjustFoodActivity::val:
      if (!text.isEmpty()) {
        auto set = setPeopleTask(text);
        co_await std::move(set);
      }
      break;
    case AdjustFoodActivity::def: {
      if (text.isEmpty()) break;
      // The chosen amounts become the recipe's own: scaled lines and no servings text,
      // stored together so a reload shows what the page shows.
      if (m_recipe->foodList) {
        // Group headings and lines without an amount have nothing to scale and stay as they are.
        for (FoodInfo& line : *m_recipe->foodList)
          if (!line.isGroup && line.proportion) line.proportion = details_rows::shownAmount(line.proportion, text);
      }
      m_recipe->people.reset();
      refresh();
      if (m_recipes) m_recipes->updateRecipeFields(*m_recipe, {RecipeFieldUpdateType::foodList, RecipeFieldUpdateType::people});
      if (m_user) {
        auto synced = m_user->sync();
        co_await std::move(synced);
      }
      break;
    }
  }
}

void DetailsLogic::setPeople(const QString& text) {
  // An empty text means no servings, the same as the clear choice in the dialog.
  start(setPeopleTask(text.isEmpty() ? std::nullopt : std::optional(text)));
}

QCoro::Task<void> DetailsLogic::setPeopleTask(std::optional<QString> text) {
  if (!m_recipe) co_return;
  m_recipe->people = text;
  // The page shows the new servings first; storing and syncing follow, so the display does not
  // wait for the sync.
  refresh();
  // Cleared servings are passed to the controller as an empty string, while m_recipe holds no
  // value.
  if (m_recipes) m_recipes->updateRecipePeople(m_uid, text.value_or(QString()));
  if (m_user) {
    auto synced = m_user->sync();
    co_await std::move(synced);
  }
}

void DetailsLogic::saveCookFile() { start(saveCookFileTask()); }

QCoro::Task<void> DetailsLogic::saveCookFileTask() {
  // m_saving turns away a second press while a save runs. Pages of the listCookFile mode do not
  // save here.
  if (!m_recipe || m_saving || m_pageType != DetailsPageType::singleCookFile) co_return;
  QPointer<DetailsLogic> self(this);
  // The ports and the window's kit outlive the page: the snack bar after the save is shown once
  // the page has closed.
  std::shared_ptr<DetailsPorts> ports = m_ports ? m_ports : programPorts();
  if (!m_ports) m_ports = ports;
  m_saving = true;
  Q_EMIT savingChanged();
  // Kit and telemetry are copied out of the page because they are used after it may have gone.
  // Being QPointers, they turn null if their objects are destroyed first.
  QPointer<DialogKit> kit = m_dialogs;
  QPointer<Telemetry> telemetry = m_telemetry;
  const std::function<void()> closeLoading = showKitLoading(kit, this, true);
  RecipeInfo recipe = *m_recipe;
  CookFileSaved saved;
  QString failure;
  QString failureText;
  try {
    auto save = ports->saveCookFileRecipe(recipe, m_pictureFolder);
    saved = co_await std::move(save);
  } catch (const RecordLimitError& e) {
    failure = QString::fromUtf8(e.what());
    failureText = RecordLimitError::userText();
  } catch (const std::exception& e) {
    // One recipe, saved all or not at all: why it was not, not a count of saved recipes.
    failure = QString::fromUtf8(e.what());
    failureText = write_failure::text(e);
  }
  // Runs on success and failure alike and needs no page, so the loading display does not stay
  // behind.
  if (closeLoading) closeLoading();
  if (self) {
    m_saving = false;
    Q_EMIT savingChanged();
    // The page is asked to close after a failed save too; the reason is then shown by the window.
    Q_EMIT closeRequested();
  }
  if (!failure.isEmpty()) {
    if (telemetry) telemetry->error(u"cook file save failed"_s, failure);
    laterSnack(kit, failureText, SnackBarColor::error);
  } else {
    // Both notes can follow one save. When no recipe was held already and no picture was skipped,
    // nothing is shown.
    if (saved.alreadyHeld > 0)
      laterSnack(kit, qtTrId("已保存，我的菜谱中已有 %n 个相同的菜谱", saved.alreadyHeld), SnackBarColor::warn);
    if (saved.skippedPictures > 0)
      laterSnack(kit, qtTrId("已保存菜谱，跳过 %n 张无法读取的图片", saved.skippedPictures), SnackBarColor::warn);
  }
}

void DetailsLogic::snack(const QString& text, SnackBarColor colour, const QString& actionText,
                         std::function<void()> onAction) {
  // A snack bar with an action gets the duration 3 instead of 1, which leaves time to press it.
  showKitSnack(m_dialogs, qmlEngine(this), text, static_cast<int>(colour), actionText, std::move(onAction),
               {{u"duration"_s, actionText.isEmpty() ? 1.0 : 3.0}});
}

void DetailsLogic::laterSnack(DialogKit* kit, const QString& text, SnackBarColor colour) {
  // Delayed and kept by the window: the page that asked has closed by then.
  showKitSnack(kit, nullptr, text, static_cast<int>(colour), {}, {},
               {{u"duration"_s, 1.0}, {u"isGet"_s, true}, {u"isDelay"_s, true}});
}
