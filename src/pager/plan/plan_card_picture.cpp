/*
 * Draws the captions and meal times of plan day cards into opaque images that the scene graph
 * shows as single textures. A setter that changes content or layout stores its value and goes
 * through changedShown, which measures at once so the implicit size is right, then polishes.
 * Before the next frame, updatePolish paints the image through the subclass's draw, and
 * updatePaintNode hands it to the scene. Drawing and the rect queries read the rows and offsets
 * left by the last measure, so measuring has to come first. Changes of colour or light alone skip
 * it and only redraw.
 */
#include "pager/plan/plan_card_picture.h"

#include "pager/plan/plan_day_model.h"
#include "view/image/picture_node.h"
#include "view/image/text_lines.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Text items lay their lines out with the font's design metrics; so do the pictures, so that
// names are as wide (and elided at the same place) as before.
QTextOption optionOf(QTextOption::WrapMode wrap) {
  QTextOption option;
  option.setWrapMode(wrap);
  option.setUseDesignMetrics(true);
  return option;
}

// One line of text at its natural width and its height (a line of a fallback font, a CJK
// one, is taller), kept for the texts a list shows again and again.
struct Metrics {
  qreal width = 0;
  qreal height = 0;
};
// Goes through the same shaping as drawLine, so a measured width is the width later drawn.
Metrics metricsOf(const QString& text, const QFont& font) {
  const auto line = shapedLine(text, font);
  return {line->width, line->height};
}
qreal naturalWidth(const QString& text, const QFont& font) { return metricsOf(text, font).width; }

// Draws one line of text with its top at `at`, shortened with an ellipsis to `width` when
// wider (width < 0: never); says whether it was.
bool drawLine(QPainter& painter, const QString& text, const QFont& font, QPointF at, qreal width, QString* shown = nullptr) {
  auto line = shapedLine(text, font);
  bool elided = false;
  // The 0.01 absorbs rounding: at a width of 100, a line of 100.005 is still drawn whole.
  if (line->width > width + 0.01 && width >= 0) {
    const QString cut = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    // The shortened text has to be shaped anew, because the glyph runs drawn below come from
    // `line`.
    line = shapedLine(cut, font);
    elided = true;
    if (shown) *shown = cut;
  } else if (shown) {
    *shown = text;
  }
  // As a text item draws its lines: glyph run by glyph run.
  for (const QGlyphRun& run : line->runs) painter.drawGlyphRun(at, run);
  return elided;
}

// A meal time's name wrapped between words at the column's width: its lines, at most
// `maxLines`, the last elided when more is left.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines, bool* elided, qreal* height) {
  QStringList out;
  *elided = false;
  *height = 0;
  // No text gives no lines and a height of 0; measure then puts one line's height in its place.
  if (text.isEmpty()) return out;
  QTextLayout layout(text, font);
  layout.setTextOption(optionOf(QTextOption::WordWrap));
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // A column of negative width would make no sense to the layout, so it counts as 0.
    line.setLineWidth(std::max<qreal>(0, width));
    *height += line.height();
    // True on the last line allowed while text remains: with three lines, when two are already
    // kept. Everything from this line's start is then elided as one string, so the ellipsis stands
    // for all the words left over. The line's height was already added above.
    if (out.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
      const QString rest = text.mid(line.textStart());
      out << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
      *elided = true;
      break;
    }
    // A wrapped line still includes the space it broke at, which the trimming drops.
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

QColor withAlpha(QColor color, qreal opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

}  // namespace

// ---- the look ---------------------------------------------------------------------------------

qreal PlanCardLook::mealColumn(const QVariant& value, qreal room) const {
  // The kept widths hold for one font only, so another meal font empties them before any is looked
  // up.
  if (m_measuredMealFont != m_mealFont) {
    m_mealWidths.clear();
    m_measuredMealFont = m_mealFont;
  }
  const QFontMetricsF metrics(m_mealFont);
  const auto widthOf = [&](const QString& name) {
    auto found = m_mealWidths.constFind(name);
    // Rounded up with one pixel to spare, so a name 40.2 wide counts as 42.
    if (found == m_mealWidths.cend()) found = m_mealWidths.insert(name, std::ceil(metrics.horizontalAdvance(name)) + 1);
    return *found;
  };
  // The column is at least 56 wide, also for a value that is not a PlanDayRow or a day without
  // meals.
  qreal widest = 56;
  qreal widestWord = 0;
  if (value.metaType() == QMetaType::fromType<PlanDayRow>()) {
    const PlanDayRow row = value.value<PlanDayRow>();
    for (const PlanCardEntry& entry : row.drawnEntries()) {
      if (entry.info->type != PlanInfo::kTypeHead) continue;
      const QString name = entry.info->mealTimeName.value_or(QString());
      widest = std::max(widest, widthOf(name));
      for (const QString& word : name.split(u' ')) widestWord = std::max(widestWord, widthOf(word));
    }
  }
  // The cap of a third of the room never falls below 56: a room of 120 gives 56, not 40.
  const qreal column = std::min(widest, std::max<qreal>(56, room / 3));
  // The longest word may widen the column past the third. With a room of 300, a widest name of 140
  // and a longest word of 120, the line above gives 100 and this one raises it to 120, still under
  // the half of 150.
  return std::max(column, std::min(widestWord, room / 2));
}

// ---- the common part ------------------------------------------------------------------------

PlanCardPictureBase::PlanCardPictureBase(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

// Without a look, or after it was destroyed (the QPointer is then null), the defaults serve, so
// callers need no null check.
const PlanCardLook& PlanCardPictureBase::lookOr() const {
  static const PlanCardLook plain;
  return m_look ? *m_look : plain;
}

QColor PlanCardPictureBase::fill() const { return m_history ? lookOr().m_historyFill : lookOr().m_fill; }
QColor PlanCardPictureBase::textColor() const {
  return m_history ? lookOr().m_historyTextColor : lookOr().m_textColor;
}
QColor PlanCardPictureBase::mutedColor() const {
  return m_history ? lookOr().m_historyMutedColor : lookOr().m_mutedColor;
}

void PlanCardPictureBase::setLook(PlanCardLook* look) {
  if (look == m_look) return;
  // Without this, changes of the former look would go on measuring and redrawing this picture.
  disconnect(m_lookConnection);
  m_look = look;
  if (look) m_lookConnection = connect(look, &PlanCardLook::changed, this, &PlanCardPictureBase::changedShown);
  Q_EMIT lookChanged();
  changedShown();
}

// Past or not changes colours only, so nothing is measured again.
void PlanCardPictureBase::setHistory(bool history) {
  if (history == m_history) return;
  m_history = history;
  Q_EMIT historyChanged();
  redraw();
}

// The first measuring waits until QML has set the initial properties; doing it in each setter
// would measure half-filled items.
void PlanCardPictureBase::componentComplete() {
  QQuickItem::componentComplete();
  m_complete = true;
  changedShown();
}

void PlanCardPictureBase::changedShown() {
  if (!m_complete) return;
  // The signal goes out before the redraw is asked for, so the parts over the picture can be
  // placed anew in the same pass.
  if (measure()) Q_EMIT measured();
  redraw();
}

void PlanCardPictureBase::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // Only the width bears on the layout. Measuring sets the implicit height, which may come back
  // here as a change of height; that merely redraws, so the two do not chase each other.
  if (newGeometry.width() != oldGeometry.width()) changedShown();
  else if (newGeometry.size() != oldGeometry.size()) redraw();
}

void PlanCardPictureBase::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A window of another pixel ratio needs the picture drawn at its ratio; a card shown again
  // after it was hidden draws what it was given meanwhile.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged ||
      (change == ItemVisibleHasChanged && value.boolValue))
    redraw();
}

// Qt calls this on the GUI thread before the frame is rendered, once for however many redraws were
// asked for since the last one.
void PlanCardPictureBase::updatePolish() {
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up so that a part pixel is covered: 100.4 wide at a ratio of 1.5 is 150.6, hence 151
  // pixels.
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  QStringList elided;
  if (pixels.isEmpty() || blank()) {
    m_picture = {};
  } else {
    // The last picture's memory serves again unless its texture still shares it.
    if (m_picture.size() != pixels || !m_picture.isDetached()) m_picture = QImage(pixels, QImage::Format_RGB32);
    // Set before the painter starts, so that draw can work in the item's coordinates at every
    // ratio.
    m_picture.setDevicePixelRatio(ratio);
    // The format has no alpha and the memory may hold the last picture, so the card's fill has to
    // cover all of it first.
    m_picture.fill(fill());
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, elided);
  }
  if (elided != m_elided) m_elided = elided;
  // Tells the next updatePaintNode that the picture differs from the one in the node; update()
  // makes that call happen.
  m_pictureChanged = true;
  update();
  Q_EMIT drawn();
}

// Qt runs this while the GUI thread is held, possibly on the render thread, so the picture can be
// read here without a lock. Other code must not touch scene graph nodes.
QSGNode* PlanCardPictureBase::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  return pictureNode(window(), old, m_picture, m_pictureChanged);
}

// ---- the caption ------------------------------------------------------------------------------

void PlanCaptionPicture::setCaption(const QString& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  Q_EMIT captionChanged();
  changedShown();
}

void PlanCaptionPicture::setWeekday(const QString& weekday) {
  if (weekday == m_weekday) return;
  m_weekday = weekday;
  Q_EMIT weekdayChanged();
  changedShown();
}

// Fills m_measured, whose caption width draw needs to place the weekday.
bool PlanCaptionPicture::measure() {
  const PlanCardLook& look = lookOr();
  // Each text shaped again only when it or its font changed (a card handed on sets both).
  if (m_caption != m_measured[0].text || look.m_captionFont != m_measured[0].font)
    m_measured[0] = {m_caption, look.m_captionFont, std::ceil(naturalWidth(m_caption, look.m_captionFont)),
                     metricsOf(m_caption, look.m_captionFont).height};
  if (m_weekday != m_measured[1].text || look.m_nameFont != m_measured[1].font)
    m_measured[1] = {m_weekday, look.m_nameFont, std::ceil(naturalWidth(m_weekday, look.m_nameFont)),
                     metricsOf(m_weekday, look.m_nameFont).height};
  // As a row of the two texts 6 apart.
  setImplicitWidth(m_measured[0].width + 6 + m_measured[1].width);
  setImplicitHeight(std::max({look.m_captionLine, look.m_nameLine, m_measured[0].height, m_measured[1].height}));
  // No QML parts depend on places inside the caption, so `measured` is not sent.
  return false;
}

void PlanCaptionPicture::draw(QPainter& painter, QStringList&) {
  const PlanCardLook& look = lookOr();
  painter.setPen(textColor());
  drawLine(painter, m_caption, look.m_captionFont, QPointF(0, 0), -1);
  // The same gap of 6 as in the implicit width: a caption 40.3 wide is kept as 41, and the weekday
  // starts at 47.
  const qreal x = m_measured[0].width + 6;
  // Later days' weekday is the card's text colour at three quarters.
  painter.setPen(history() ? mutedColor() : withAlpha(mutedColor(), 0.75));
  drawLine(painter, m_weekday, look.m_nameFont, QPointF(x, 0), -1);
}

// ---- a meal time ------------------------------------------------------------------------------

void PlanMealPicture::setDayRow(const QVariant& row) {
  m_dayRow = row;
  takeEntry();
  Q_EMIT dayRowChanged();
}

void PlanMealPicture::setEntryIndex(int index) {
  if (index == m_entryIndex) return;
  m_entryIndex = index;
  takeEntry();
  Q_EMIT dayRowChanged();
}

// Collects into locals that start out empty, then hands them over. A value of another type or an
// index out of range therefore clears the meal, the recipes and the note, and a note clears the
// meal just as a meal clears the note.
void PlanMealPicture::takeEntry() {
  std::vector<Recipe> recipes;
  QString meal;
  bool isNote = false;
  QString uid;
  QString note;
  QStringList images;
  bool selected = false;
  if (m_dayRow.metaType() == QMetaType::fromType<PlanDayRow>()) {
    const PlanDayRow row = m_dayRow.value<PlanDayRow>();
    const std::vector<PlanCardEntry> drawn = row.drawnEntries();
    if (m_entryIndex >= 0 && m_entryIndex < static_cast<int>(drawn.size())) {
      const PlanInfo& entry = *drawn[m_entryIndex].info;
      if (entry.type == PlanInfo::kTypeHead) {
        meal = entry.mealTimeName.value_or(QString());
        recipes.reserve(entry.recipeList->size());
        // Deleted recipes are looked up by a position counted across the row, not within the meal:
        // a meal whose firstRecipe is 3 asks for 3, 4 and so on.
        qsizetype at = drawn[m_entryIndex].firstRecipe;
        for (const PlanInfo& r : *entry.recipeList)
          recipes.push_back({r.uid, r.recipeName.value_or(QString()), r.recipeId.value_or(QString()), r.isSelect,
                             row.goneAt(at++)});
      } else {
        isNote = true;
        uid = entry.uid;
        note = entry.note.value_or(QString()).trimmed();
        images = entry.image.value_or(QStringList());
        selected = entry.isSelect;
      }
    }
  }
  // The note's properties share one signal, sent after all of them are stored, so a handler never
  // sees a mixture of two notes.
  if (isNote != m_isNote || uid != m_noteUid || note != m_note || images != m_noteImages || selected != m_noteSelected) {
    m_isNote = isNote;
    m_noteUid = uid;
    m_note = note;
    m_noteImages = images;
    m_noteSelected = selected;
    Q_EMIT noteChanged();
  }
  // The name goes first, so a handler of mealTimeNameChanged still sees the former recipes.
  setMealTimeName(meal);
  takeRecipes(std::move(recipes));
}

void PlanMealPicture::takeRecipes(std::vector<Recipe> recipes) {
  if (recipes == m_list) return;
  m_list = std::move(recipes);
  // Sent before measuring: recipeAt and recipeCount already answer for the new list, while rowRect
  // and rowAt still know the former rows.
  Q_EMIT recipesChanged();
  changedShown();
}

QVariantList PlanMealPicture::recipes() const {
  QVariantList out;
  for (int i = 0; i < recipeCount(); ++i) out << recipeAt(i);
  return out;
}

void PlanMealPicture::setMealTimeName(const QString& name) {
  if (name == m_meal) return;
  m_meal = name;
  Q_EMIT mealTimeNameChanged();
  changedShown();
}

// Keys missing from a map read as empty text or false. The list lasts until the next row or entry
// index is set, which reads the recipes from the row again.
void PlanMealPicture::setRecipes(const QVariantList& recipes) {
  std::vector<Recipe> list;
  for (const QVariant& value : recipes) {
    const QVariantMap map = value.toMap();
    list.push_back({map.value(u"uid"_s).toString(), map.value(u"name"_s).toString(), map.value(u"recipeId"_s).toString(),
                    map.value(u"selected"_s).toBool(), map.value(u"gone"_s).toBool()});
  }
  takeRecipes(std::move(list));
}

void PlanMealPicture::setMealWidth(qreal width) {
  if (width == m_mealWidth) return;
  m_mealWidth = width;
  Q_EMIT mealWidthChanged();
  changedShown();
}

void PlanMealPicture::setEditMode(bool edit) {
  if (edit == m_editMode) return;
  m_editMode = edit;
  Q_EMIT editModeChanged();
  changedShown();
}

// The light moves nothing, so a redraw is enough. A row out of range is kept, and draw lights
// nothing for it.
void PlanMealPicture::setLitRow(int row) {
  if (row == m_litRow) return;
  m_litRow = row;
  Q_EMIT litRowChanged();
  redraw();
}

void PlanMealPicture::setLitDown(bool down) {
  if (down == m_litDown) return;
  m_litDown = down;
  Q_EMIT litRowChanged();
  redraw();
}

// Lays out the rows and the meal name for draw and the rect queries. The column and the spoken
// text are read first, as both come from the previous rows and are compared at the end.
bool PlanMealPicture::measure() {
  const PlanCardLook& look = lookOr();
  const QRectF column = columnRect();
  const QString said = spoken();
  m_rows.clear();
  m_rows.reserve(m_list.size());
  for (const Recipe& recipe : m_list) {
    Row row;
    row.name = recipe.name;
    row.gone = recipe.gone;
    m_rows.push_back(row);
  }
  // The meal name's lines at the column's width (a name of no text is still a line high),
  // wrapped again only when the name, the width or the font changed.
  if (m_meal != m_wrappedMeal || m_mealWidth != m_wrappedWidth || look.m_mealFont != m_wrappedFont) {
    m_mealLines = wrapped(m_meal, look.m_mealFont, m_mealWidth, 3, &m_mealElided, &m_wrappedHeight);
    m_wrappedMeal = m_meal;
    m_wrappedWidth = m_mealWidth;
    m_wrappedFont = look.m_mealFont;
  }
  // The wrapped height is kept beside the lines, since this runs also when the wrapping above was
  // skipped.
  m_mealHeight = m_mealLines.isEmpty() ? look.m_mealLine : m_wrappedHeight;
  // Each row as high as its tallest part and 4 more, at least 36.
  qreal y = 0;
  for (Row& row : m_rows) {
    row.line = std::max(look.m_nameLine, metricsOf(row.name, row.gone ? look.m_goneFont : look.m_nameFont).height);
    qreal tallest = row.line;
    if (m_editMode) tallest = std::max(tallest, look.m_checkSize.height());
    if (row.gone) tallest = std::max(tallest, look.m_goneSize.height());
    row.top = y;
    // A line of 20 makes 24 and is raised to 36; a check box 40 high makes the row 44.
    row.height = std::max<qreal>(36, tallest + 4);
    y += row.height;
  }
  m_columnHeight = y;
  // Has to match the offset at which draw starts the meal name.
  const qreal mealTop = m_editMode ? 12 : 2;
  const qreal height = std::max(mealTop + m_mealHeight, m_columnHeight);
  // Centred beside a taller meal time.
  m_columnTop = std::max<qreal>(0, (height - m_columnHeight) / 2);
  // The rows were stacked from 0 and now move down together: one row of 36 beside a name ending at
  // 62 starts at 13.
  for (Row& row : m_rows) row.top += m_columnTop;
  // An entry without recipes, such as a note, takes no height here and is blank.
  setImplicitHeight(m_rows.empty() ? 0 : height);
  QVariantList gone;
  for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
    if (m_rows[i].gone) gone << i;
  if (gone != m_goneRows) {
    m_goneRows = gone;
    Q_EMIT goneRowsChanged();
  }
  // Check boxes and deleted recipes' notes can move inside their rows while the column stays the
  // same, so with either present the answer is always yes.
  return columnRect() != column || spoken() != said || !m_goneRows.isEmpty() || m_editMode;
}

QRectF PlanMealPicture::columnRect() const {
  // 12 separates the two columns: a meal width of 80 in an item 300 wide puts the rows at 92, with
  // 208 across.
  const qreal x = m_mealWidth + 12;
  return {x, m_columnTop, std::max<qreal>(0, width() - x), m_columnHeight};
}

QStringList PlanMealPicture::mealLines() const { return m_mealLines; }


// Built from the measured rows, so it changes together with `measured`, its notify signal.
QString PlanMealPicture::spoken() const {
  QStringList names;
  for (const Row& row : m_rows) names << row.name;
  return m_meal + u": "_s + names.join(u", "_s);
}

int PlanMealPicture::rowAt(qreal x, qreal y) const {
  // Neighbouring rows share an edge and QRectF counts edges as inside, so a point exactly on it
  // belongs to the upper row.
  for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
    if (rowRect(i).contains(QPointF(x, y))) return i;
  return -1;
}

QRectF PlanMealPicture::rowRect(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
  const QRectF column = columnRect();
  return {column.x(), m_rows[row].top, column.width(), m_rows[row].height};
}

QRectF PlanMealPicture::checkRect(int row) const {
  const QRectF box = rowRect(row);
  // A real row is at least 36 high, so a null box means the index was out of range.
  if (box.isNull()) return box;
  const QSizeF size = lookOr().m_checkSize;
  // The offset is rounded to a whole unit: a box of 21 in a row of 36 lies 8 down, not 7.5.
  return {box.x() + 2, box.y() + std::round((box.height() - size.height()) / 2), size.width(), size.height()};
}

qreal PlanMealPicture::nameLead() const { return m_editMode ? lookOr().m_checkSize.width() + 5 : 0; }

// The name's width in its row: the row's room, or beside a deleted recipe's note its own
// width, at least half the room.
qreal PlanMealPicture::nameWidth(const Row& row, qreal natural) const {
  // All rows are equally wide, so the first stands for any of them; there has to be at least one.
  const qreal room = rowRect(0).width() - 4 - nameLead();
  if (!row.gone) return room;
  // In a room of 204 with a note 90 wide, a name of 150 gets 109 (204 - 5 - 90) and a name of 80
  // keeps its 80. A note too wide to fit beside that still leaves the name 102.
  return std::min(natural, std::max(room / 2, room - 5 - lookOr().m_goneSize.width()));
}

QRectF PlanMealPicture::goneRect(int row) const {
  const QRectF box = rowRect(row);
  if (box.isNull() || !m_rows[row].gone) return {};
  const Row& r = m_rows[row];
  const qreal nameX = 2 + nameLead();
  // Measures with the same font and nameWidth as draw, so the note starts 5 after the name as
  // drawn.
  const qreal x = nameX + nameWidth(r, naturalWidth(r.name, lookOr().m_goneFont)) + 5;
  const qreal h = lookOr().m_goneSize.height();
  // The note takes what is left up to 2 before the row's end. In a row of 208 with a name given
  // 109, it starts at 116 and is 90 wide.
  return {box.x() + x, box.y() + std::round((box.height() - h) / 2), box.width() - 4 + 2 - x, h};
}

QVariantMap PlanMealPicture::recipeAt(int row) const {
  if (row < 0 || row >= recipeCount()) return {};
  const Recipe& r = m_list[row];
  return {{u"uid"_s, r.uid}, {u"name"_s, r.name}, {u"recipeId"_s, r.recipeId}, {u"selected"_s, r.selected}, {u"gone"_s, r.gone}};
}

QString PlanMealPicture::uidAt(int row) const { return row >= 0 && row < recipeCount() ? m_list[row].uid : QString(); }

bool PlanMealPicture::selectedAt(int row) const { return row >= 0 && row < recipeCount() && m_list[row].selected; }

// Relies on the rows, lines and offsets from measure. The light is painted before the names so
// that they lie on top of it.
void PlanMealPicture::draw(QPainter& painter, QStringList& elided) {
  const PlanCardLook& look = lookOr();
  // The meal time's name in its column.
  painter.setPen(look.m_mealColor);
  qreal y = m_editMode ? 12 : 2;
  // The name is reported once and in full, however many lines it has.
  if (m_mealElided) elided << m_meal;
  for (const QString& line : std::as_const(m_mealLines)) {
    // The lines were already fitted or cut when wrapped, so they are not shortened again.
    drawLine(painter, line, look.m_mealFont, QPointF(0, y), -1);
    y += std::max(look.m_mealLine, metricsOf(line, look.m_mealFont).height);
  }
  // The light under the row the pointer is on.
  if (m_litRow >= 0 && m_litRow < static_cast<int>(m_rows.size())) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(look.m_lightColor, m_litDown ? 0.12 : 0.06));
    painter.drawRoundedRect(rowRect(m_litRow), 6, 6);
  }
  // Filled anew with each drawing; updatePolish sends `drawn`, the notify signal of shownNames,
  // after this returns.
  m_shownNames.clear();
  for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
    const Row& row = m_rows[i];
    const QRectF box = rowRect(i);
    const QFont& font = row.gone ? look.m_goneFont : look.m_nameFont;
    const qreal width = nameWidth(row, naturalWidth(row.name, font));
    // Set for each row, since the colour depends on it and the light above leaves the painter
    // without a pen.
    painter.setPen(row.gone ? mutedColor() : textColor());
    QString shown;
    const QPointF at(box.x() + 2 + nameLead(), box.y() + std::round((box.height() - row.line) / 2));
    if (drawLine(painter, row.name, font, at, width, &shown)) elided << row.name;
    m_shownNames << shown;
  }
}
