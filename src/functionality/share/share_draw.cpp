/*
 * Turns a recipe or a shopping list into one tall PNG in two passes. The drawing methods lay out
 * text or load a picture, append a painting command to the surface and return the new y, which the
 * caller hands to the next call. When the content is placed, the last y gives the page height, and
 * finish() runs the commands and encodes the result. Picture decoding and PNG encoding go to the
 * compute pool, layout and painting do not. A command runs long after the call that recorded it,
 * so it captures by value what it paints.
 */
#include "functionality/share/share_draw.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "base/task/worker_pools.h"
#include "base/time/micro_time.h"
#include "data/info/info_tr.h"
#include "data/info/web_address.h"
#include "functionality/share/share_palette.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextLayout>
#include <QtConcurrent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Left and right border in pixels. Text wraps at the page width minus twice this: 1088 on the 1200
// page, 788 on the 900 page.
constexpr double kMargin = 56;
const QString kIconAsset = u":/savorlark/assets/share_icon.png"_s;

// Size is in pixels, alpha is the opacity of black from 0 to 255, and weight is on QFont's scale
// (400 normal, 600 demi-bold).
struct TextStyle {
  int size;
  int alpha;
  int weight;
};

// On the white page, black with alpha 221 comes out as grey 34 (255 - 221) and with alpha 138 as
// grey 117.
TextStyle styleOf(TextStyleType style) {
  switch (style) {
  case TextStyleType::title: return {72, 221, 600};
  case TextStyleType::subTitle: return {56, 221, 600};
  case TextStyleType::body1: return {56, 221, 400};
  case TextStyleType::cap: return {48, 138, 400};
  }
  // Reached only by a value outside the enum, which is then drawn like body1.
  return {56, 221, 400};
}

QFont makeFont(int pixelSize, int weight) {
  QFont f;
  // The Noto CJK faces carry Chinese, Japanese and Korean text; Latin falls back in them too.
  f.setFamilies({u"Noto Sans CJK SC"_s, u"Noto Sans"_s, u"sans-serif"_s});
  // Pixels rather than points, so the layout does not change with the resolution of the screen.
  f.setPixelSize(pixelSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// A paragraph laid out to a width; shared by the command that draws it.
struct Paragraph {
  // Shared because a QTextLayout cannot be copied, while a command stored in a std::function must
  // be copyable.
  std::shared_ptr<QTextLayout> layout;
  double height = 0;
  // Width of the widest line as laid out, not the width allowed; the footer needs it to centre
  // itself.
  double naturalWidth = 0;
};

// Fills lines of the given width one after another, stacking them from y = 0. The sum of their
// heights is what moves the page's y on.
Paragraph layoutText(const QString& text, const QFont& font, double width) {
  Paragraph p;
  // QTextLayout breaks lines only at the Unicode line separator.
  QString laidOut = text;
  // A text that starts with a line break gets an empty first line; the shopping list uses this for
  // its blank rows.
  laidOut.replace(u'\n', QChar::LineSeparator);
  p.layout = std::make_shared<QTextLayout>(laidOut, font);
  QTextOption option(Qt::AlignLeft);
  // Breaks inside a word when it is wider than the line, so a long run without spaces cannot pass
  // the right margin.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  p.layout->setTextOption(option);
  // Keeps the layout data beyond endLayout(), because the drawing happens later, in render().
  p.layout->setCacheEnabled(true);
  p.layout->beginLayout();
  double y = 0;
  while (true) {
    QTextLine line = p.layout->createLine();
    if (!line.isValid()) break;
    // The width has to be set before the height and natural width are read, since setting it is
    // what fills the line with text.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    p.naturalWidth = std::max(p.naturalWidth, line.naturalTextWidth());
  }
  p.layout->endLayout();
  p.height = y;
  return p;
}

// Scales the picture to cover the rectangle, centre kept, overflow cut.
void drawCover(QPainter& painter, const QImage& image, const QRectF& target) {
  // An image without pixels would make the scale below divide by zero.
  if (image.isNull() || target.isEmpty()) return;
  // The larger ratio covers both directions. A 1600x1200 picture on 1200x675 gives max(0.75,
  // 0.5625) = 0.75, so the source part is 1600x900 and 150 rows are cut at the top and at the
  // bottom.
  const double scale = std::max(target.width() / image.width(), target.height() / image.height());
  const QSizeF sourceSize(target.width() / scale, target.height() / scale);
  const QRectF source(QPointF((image.width() - sourceSize.width()) / 2, (image.height() - sourceSize.height()) / 2),
                      sourceSize);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image, source);
}

std::optional<QImage> decode(const QByteArray& bytes) {
  // The format is detected from the content, so a wrong or absent file extension does not matter.
  QImage image = QImage::fromData(bytes);
  if (image.isNull()) return std::nullopt;
  return image;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  // An unreadable file yields empty bytes, which decode() reports as no picture, just like damaged
  // content.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The one place where read picture bytes could be adjusted before decoding.
QByteArray normalizeInputBytesIfNeeded(QByteArray bytes) { return bytes; }

bool isEmpty(const std::optional<QString>& text) { return !text || text->isEmpty(); }

}  // namespace

QImage ShareDrawSurface::render(int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // A page that is too large to allocate shows up here as a null image; painting on it would fail.
  if (image.isNull()) return {};
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  // Commands run in the order of recording, so later ones paint over earlier ones. The painter's
  // state is not restored in between, which is why each text command sets its own pen.
  for (const auto& command : m_commands) command(painter);
  painter.end();
  return image;
}

ShareDraw::ShareDraw(ShareImageLoader loader) : m_loader(std::move(loader)), m_encoder(&ShareDraw::imageToUin8List) {}

QFont ShareDraw::font(TextStyleType style) {
  const TextStyle s = styleOf(style);
  return makeFont(s.size, s.weight);
}

QString ShareDraw::getDrawFileName() { return u"share"_s + QString::number(MicroTime::now().toWireMs()); }

std::optional<QByteArray> ShareDraw::imageToUin8List(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  // As palette pixels: a tall page with photos took over 7 MB as RGBA, and its encoding most
  // of the drawing's time.
  return SharePalette::png(SharePalette::indexed(image));
}

// Places the paragraph's top at y + gap and returns its bottom. After a cover, y is 691, so a
// title with gap 56 starts at 747 and the result is 747 plus its height.
double ShareDraw::drawText(ShareDrawSurface& surface, const QString& text, TextStyleType style, double x, double y,
                           double gap, double pageWidth) {
  const TextStyle s = styleOf(style);
  // The wrap width assumes a margin on both sides and ignores x, so text stays within the borders
  // only when x is kMargin.
  const Paragraph p = layoutText(text, makeFont(s.size, s.weight), pageWidth - 2 * kMargin);
  const QPointF at(x, y + gap);
  const QColor colour(0, 0, 0, s.alpha);
  surface.add([layout = p.layout, at, colour](QPainter& painter) {
    painter.setPen(colour);
    layout->draw(&painter, at);
  });
  return y + gap + p.height;
}

// Resolves a web address through the loader and other references as local files. Whatever goes
// wrong, including a std::exception, which is logged, ends as none, so one bad picture does not
// stop the page.
QCoro::Task<std::optional<QImage>> ShareDraw::loadImage(QString reference) {
  try {
    if (WebAddress::isWebPicture(reference)) {
      if (!m_loader.fetch) co_return std::nullopt;
      auto fetch = m_loader.fetch(reference);
      const auto bytes = co_await std::move(fetch);
      if (!bytes) co_return std::nullopt;
      // Decoding a large photo takes time, so it runs on the pool; the job holds its own copy of
      // the byte array, which shares the data.
      auto decoded = WorkerPools::compute().run([data = *bytes] { return decode(data); });
      co_return co_await std::move(decoded);
    }
    const auto path = PathExtension::localPath(reference);
    if (!path || !QFileInfo(*path).isFile()) co_return std::nullopt;
    auto decoded = WorkerPools::compute().run([file = *path]() { return decode(normalizeInputBytesIfNeeded(readFile(file))); });
    co_return co_await std::move(decoded);
  } catch (const std::exception& e) {
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"load local image error:"_s, QString::fromUtf8(e.what())); });
  }
  co_return std::nullopt;
}

// Returns the bottom of the picture, or y unchanged, without the gap, when there is no picture to
// draw. Callers rely on this to tell the two cases apart.
QCoro::Task<double> ShareDraw::drawImage(ShareDrawSurface& surface, std::optional<QString> reference,
                                         ImageStyleType style, double height, double gap, double width, double x,
                                         double y) {
  if (isEmpty(reference)) co_return y;
  auto load = loadImage(*reference);
  const auto image = co_await std::move(load);
  if (!image || image->width() <= 0 || image->height() <= 0) co_return y;
  // Derives the height from the width: a 2000x1500 picture at width 1088 becomes 816 high. The
  // target then has the picture's own proportions and drawCover() cuts nothing. The cast prevents
  // integer division.
  if (style == ImageStyleType::original) height = double(image->height()) / image->width() * width;
  const QRectF target(x, y + gap, width, height);
  surface.add([picture = *image, target](QPainter& painter) { drawCover(painter, picture, target); });
  co_return y + gap + height;
}

// Centres a row of a 32 pixel icon, a 12 pixel space and the name. With a name 96 wide on a 1200
// page, the left edge is (1200 - 140) / 2 = 530 and the text starts at 574.
double ShareDraw::drawShareIconImage(ShareDrawSurface& surface, double pageWidth, double y) {
  const Paragraph name = layoutText(infoTr(u"厨语手帖"_s), makeFont(24, 400), pageWidth - 2 * kMargin);
  const double w = name.naturalWidth;
  const double h = name.height;
  const double left = (pageWidth - (w + 32 + 12)) / 2;
  const QPointF at(left + 44, y + 100);
  surface.add([layout = name.layout, at](QPainter& painter) {
    painter.setPen(QColor(0, 0, 0, 97));
    layout->draw(&painter, at);
  });
  const QImage icon = m_loader.icon ? m_loader.icon() : QImage(kIconAsset);
  if (icon.isNull()) return y;
  // Centres the icon vertically on the text: with a text height of 28 it begins 2 pixels above the
  // text and ends 2 below.
  const QRectF square(left, y + 100 - (32 - h) / 2, 32, 32);
  surface.add([icon, square](QPainter& painter) { drawCover(painter, icon, square); });
  return y + 100 + 32;
}

QCoro::Task<QByteArray> ShareDraw::finish(const ShareDrawSurface& surface, int width, double height) {
  // Text layouts belong to this thread, so the page is rendered here; the PNG encoding of a
  // tall page takes long enough to keep it off the event loop.
  const QImage image = surface.render(width, static_cast<int>(height));
  // The empty array is the sign of failure for callers; a failed encoding below gives the same.
  if (image.isNull()) co_return QByteArray();
  // The encoder is copied into the job, so the worker thread does not reach into this object.
  auto work = WorkerPools::compute().run([image, encoder = m_encoder]() { return encoder(image).value_or(QByteArray()); });
  co_return co_await std::move(work);
}

// Both the recipe, taken by reference, and this object are used after the first suspension, so
// they must live until the task has finished.
QCoro::Task<QByteArray> ShareDraw::drawRecipeImage(const RecipeInfo& recipe) {
  ShareDrawSurface surface;
  const double W = kRecipeWidth;
  double y = 0;
  auto cover = drawImage(surface, recipe.coverUri, ImageStyleType::specified, 675, 0, W, 0, 0);
  // The result is 675 with a cover and 0 without one. Only a drawn cover adds its 16 pixels of
  // space; otherwise the text starts from the top of the page.
  if (co_await std::move(cover) > 0) y = 675 + 16;
  if (!isEmpty(recipe.recipeName)) y = drawText(surface, *recipe.recipeName, TextStyleType::title, kMargin, y, 56, W);
  if (!isEmpty(recipe.recipeDescription)) {
    y = drawText(surface, *recipe.recipeDescription, TextStyleType::body1, kMargin, y, 40, W);
  }
  if (!FoodInfo::isNull(recipe.foodList)) {
    // Collects neighbouring ingredients into one paragraph. They are joined with the two-argument
    // arg(), which fills both places in one pass, so a "%1" inside an ingredient's text stays as
    // it is.
    QString buffer;
    const auto flush = [&] {
      if (buffer.isEmpty()) return;
      y = drawText(surface, buffer, TextStyleType::body1, kMargin, y, 32, W);
      buffer.clear();
    };
    for (const auto& food : *recipe.foodList) {
      if (food.isGroup && !isEmpty(food.name)) {
        // The ingredients collected so far belong above this heading, so they are written first.
        flush();
        y = drawText(surface, *food.name, TextStyleType::subTitle, kMargin, y, 56, W);
        continue;
      }
      if (isEmpty(food.name) && isEmpty(food.proportion)) continue;
      // "Flour" with "200 g" becomes "Flour-200 g"; when one of the two is missing, the other
      // stands alone without the dash.
      QString item = food.name.value_or(QString());
      if (!isEmpty(food.name) && !isEmpty(food.proportion)) item += u'-';
      item += food.proportion.value_or(QString());
      // The language's own list comma: "，" in Chinese, ", " in English and German.
      buffer = buffer.isEmpty() ? item : infoTr(u"%1，%2"_s).arg(buffer, item);
    }
    flush();
  }
  if (!StepInfo::isNull(recipe.stepList)) {
    y = drawText(surface, infoTr(u"步骤"_s), TextStyleType::subTitle, kMargin, y, 56, W);
    // Counts only steps with text: text, picture alone, text are shown as 1., no number, 2.
    int number = 0;
    for (const auto& step : *recipe.stepList) {
      const bool hasText = !isEmpty(step.description);
      if (!hasText && isEmpty(step.imageUri)) continue;
      if (hasText) {
        y = drawText(surface, QString::number(++number) + u'.' + *step.description, TextStyleType::body1, kMargin, y,
                     32, W);
      }
      // The height of 0 is a placeholder, as the original style computes its own. The picture sits
      // closer (24) to its own step's text than to preceding content when it stands alone (32).
      auto picture = drawImage(surface, step.imageUri, ImageStyleType::original, 0, hasText ? 24 : 32, W - 2 * kMargin,
                               kMargin, y);
      const double next = co_await std::move(picture);
      // An unchanged y means the picture was left out, so no space is added for it.
      if (next != y) y = next + 8;
    }
  }
  y = drawShareIconImage(surface, W, y) + 40;
  auto done = finish(surface, kRecipeWidth, y);
  co_return co_await std::move(done);
}

// Lists only what is still to buy: finished groups, finished foods within a group and finished
// single foods are left out.
QCoro::Task<QByteArray> ShareDraw::drawTodoFoodImage(const QList<BuyTodoInfo>& list, std::optional<QString> title) {
  ShareDrawSurface surface;
  const double W = kBuyWidth;
  double y = 0;
  if (!isEmpty(title)) y = drawText(surface, *title, TextStyleType::title, kMargin, 0, 40, W);
  // "Milk" with "2 l" becomes "Milk ---- 2 l"; without a proportion only the name is left.
  const auto line = [](const TodoFoodInfo& food) {
    QString text = food.name.value_or(QString());
    if (!isEmpty(food.proportion)) text += u" ---- "_s + *food.proportion;
    return text;
  };
  for (const auto& entry : list) {
    // Type and matching data must both be there; an entry with one but not the other is skipped.
    if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo) {
      const auto& group = *entry.todoRecipeInfo;
      // A group without lines counts as done.
      if (!group.todoFoodList || group.isDone()) continue;
      // The leading line break puts a blank row above the group's name to set it apart; single
      // foods below get the same.
      y = drawText(surface, u"\n"_s + group.name.value_or(QString()), TextStyleType::body1, kMargin, y, 40, W);
      for (const auto& food : group.todoFoodList.value_or(QList<TodoFoodInfo>())) {
        if (food.isDone) continue;
        y = drawText(surface, line(food), TextStyleType::body1, kMargin, y, 48, W);
      }
    } else if (entry.type == BuyTodoInfo::kTypeSingle && entry.singFoodInfo && !entry.singFoodInfo->isDone) {
      y = drawText(surface, u"\n"_s + line(*entry.singFoodInfo), TextStyleType::body1, kMargin, y, 48, W);
    }
  }
  y = drawShareIconImage(surface, W, y);
  auto done = finish(surface, kBuyWidth, y + 40);
  co_return co_await std::move(done);
}
