// Share pictures: page size, where things land, the footer and the encoding failure.
#include "app/i18n/app_translation.h"
#include "functionality/share/share_draw.h"
#include "functionality/share/share_palette.h"
#include "run_task.h"
#include "share_fixture.h"

#include <QFontInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QTextLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Names the format outright, so bytes that are not a PNG give a null image; its width of 0 then
// fails the size checks that follow.
QImage decodePng(const QByteArray& bytes) { return QImage::fromData(bytes, "PNG"); }

// The height of one laid-out line of the style.
double lineHeight(TextStyleType style) {
  // One CJK character in the drawing's own font gives the height the page is expected to use. The
  // width of 1000 is far more than it needs, so it stays on one line. The result may have a
  // fraction, which is why page heights are compared with a tolerance of a pixel or two.
  QTextLayout layout(u"汉"_s, ShareDraw::font(style));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1000);
  layout.endLayout();
  return line.height();
}

// 172 pixels that the footer adds below the content. The expected heights in these tests end with
// it, so a change of the footer's layout must be followed here.
constexpr double kFooter = 100 + 32 + 40;

// Compares channel by channel and ignores alpha. The tolerance is there because the written
// picture has a palette of limited size, so a drawn colour may come back slightly shifted: 255,0,0
// still matches 245,8,0 but not 240,0,0.
bool near(QColor a, QColor b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Looks at rows from up to but not including to, clipped to the image, and at every second column.
// Ink is a grey level below 160, so faint edge pixels of smoothed text do not count, while the
// footer's orange F28C28, with a grey of 159, just does.
bool rowsHaveInk(const QImage& image, int from, int to) {
  for (int y = std::max(0, from); y < std::min(image.height(), to); ++y) {
    for (int x = 0; x < image.width(); x += 2) {
      if (qGray(image.pixel(x, y)) < 160) return true;
    }
  }
  return false;
}

bool hasColour(const QImage& image, QRect area, QColor colour) {
  // The clipping keeps pixelColor inside the image. An area wholly outside becomes empty and the
  // loops do not run, so the answer is false. QRect's bottom and right are inclusive, hence the <=
  // in both loops.
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (near(image.pixelColor(x, y), colour)) return true;
    }
  }
  return false;
}

// A group heading and 30 ingredient lines.
QList<FoodInfo> thirtyLines() {
  QList<FoodInfo> foods{FoodInfo(true, u"主料"_s, std::nullopt)};
  for (int i = 0; i < 30; ++i) foods << FoodInfo(false, u"食材"_s + QString::number(i), u"100克"_s);
  return foods;
}

// A photo-like picture: soft colour gradients with grain, saved as a JPEG.
QString addPhoto(const QString& name, QSize size) {
  QImage photo(size, QImage::Format_RGB32);
  // The fixed seed gives the same grain on every run, so the palette and the file size that the
  // test measures do not vary by chance.
  QRandomGenerator rng(3);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      // bounded(17) gives 0 to 16, so the grain runs from -8 to 8 and is added to all three
      // channels alike. It makes neighbouring pixels differ and pushes the page well past 256
      // colours.
      const int grain = int(rng.bounded(17)) - 8;
      photo.setPixel(x, y, qRgb(std::clamp(60 + 150 * x / size.width() + grain, 0, 255),
                                std::clamp(120 + 80 * y / size.height() + grain, 0, 255),
                                std::clamp(200 - 120 * x / size.width() + grain, 0, 255)));
    }
  photo.save(AppFileManager::instance().imagePath() + name, "JPEG", 90);
  return u"local_"_s + name;
}

}  // namespace

// Draws recipes and shopping lists with ShareDraw, decodes the PNG bytes and compares the picture
// with a layout worked out by hand. Expected heights are sums of fixed gaps, line heights measured
// with the drawing's own fonts, and the footer. Drawing is a coroutine, which runTask drives to
// its end before the result is read. Tests that draw create a ShareFixture first and keep it
// alive, as picture files are written under the AppFileManager's image path. Two tests swap the
// encoder, one to make it fail and one to get hold of the page before it is encoded.
class TestShareDraw : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cjkTextUsesTheNotoFont();
  void shortRecipe();
  void coverAndStepPictures();
  void veryLongRecipe();
  void unloadableCoverTakesNoRoom();
  void encodeFailureGivesNothing();
  void pictureIsASmallPaletteOfThePage_data();
  void pictureIsASmallPaletteOfThePage();
  void fewColoursAreKeptExactly();
  void ingredientsJoinInTheUserLanguage_data();
  void ingredientsJoinInTheUserLanguage();
  void shoppingList();
  void drawFileName();
};

void TestShareDraw::cjkTextUsesTheNotoFont() {
  // QFontInfo reports the font that was really matched, not the one asked for, so a system or
  // bundle without the Noto font shows up here as another family name.
  const QFontInfo info(ShareDraw::font(TextStyleType::title));
  QVERIFY2(info.family().contains(u"Noto Sans CJK"_s), qPrintable(info.family()));
  QCOMPARE(info.pixelSize(), 72);
}

void TestShareDraw::shortRecipe() {
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = u"番茄炒蛋"_s;
  // The temporary ShareDraw lives until the end of the full expression, so it is still there while
  // runTask drives the coroutine.
  const QImage image = decodePng(runTask(ShareDraw().drawRecipeImage(r)));
  QCOMPARE(image.width(), 1200);
  // With a name alone the page is 56 of top margin, one title line and the footer; nothing may be
  // reserved for the absent cover, ingredients or steps.
  const double expected = 56 + lineHeight(TextStyleType::title) + kFooter;
  QVERIFY2(std::abs(image.height() - expected) <= 1, qPrintable(QString::number(image.height())));
  QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
  QVERIFY(!rowsHaveInk(image, 0, 56));  // the name starts 56 down
  QVERIFY(rowsHaveInk(image, 56, 56 + int(lineHeight(TextStyleType::title))));
  // The footer icon sits 100 below the content, centred with the program's name.
  const int iconTop = int(56 + lineHeight(TextStyleType::title)) + 100 - 16;
  // One pixel close to the icon's orange is enough. The area begins 16 above the expected row and
  // is 60 high, which leaves room for the exact height of the icon and the name beside it.
  QVERIFY(hasColour(image, QRect(500, iconTop, 200, 60), QColor(0xF2, 0x8C, 0x28)));
}

void TestShareDraw::coverAndStepPictures() {
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  // A wide cover is cropped to 1200x675, centre kept: the red middle fills the cover area.
  QImage cover(4000, 900, QImage::Format_RGB32);
  cover.fill(Qt::blue);
  // Scaled to 675 high, the cover is 3000 wide, and the middle 1200 come from source columns 1200
  // to 2800, all red. Squeezing the whole width into 1200 would leave about 60 blue columns at
  // each side, and cropping from the left would start in blue, so the corner checks below catch
  // both.
  for (int x = 200; x < 3800; ++x)
    for (int y = 0; y < 900; ++y) cover.setPixel(x, y, qRgb(255, 0, 0));
  cover.save(AppFileManager::instance().imagePath() + u"c.png"_s);
  r.coverUri = u"local_c.png"_s;
  // The step has a picture and no text, so the height below depends on the picture alone: 1088
  // wide at 100 to 50 gives 544.
  r.stepList = QList<StepInfo>{StepInfo(fx.addPicture(u"s.png"_s, Qt::green, QSize(100, 50)), std::nullopt)};
  const QImage image = decodePng(runTask(ShareDraw().drawRecipeImage(r)));
  QCOMPARE(image.width(), 1200);
  QVERIFY(near(image.pixelColor(2, 2), Qt::red));
  QVERIFY(near(image.pixelColor(1197, 672), Qt::red));
  // Row 680 lies just under the cover's 675 rows, so a cover drawn too tall would colour it.
  QVERIFY(near(image.pixelColor(600, 680), Qt::white));
  // Steps heading, then the picture 32 below it at 1088 wide and its own aspect (544 high).
  const double stepsTop = 691 + 56 + lineHeight(TextStyleType::subTitle);
  const double pictureTop = stepsTop + 32;
  // The picture spans columns 56 to 1143. Columns 60 and 1140 are just inside its two edges, near
  // its top and bottom rows, and column 20 further down must still be the white margin.
  QVERIFY(near(image.pixelColor(60, int(pictureTop) + 4), Qt::green));
  QVERIFY(near(image.pixelColor(1140, int(pictureTop + 540)), Qt::green));
  QVERIFY(near(image.pixelColor(20, int(pictureTop) + 200), Qt::white));
  // No name is set, so no title line is counted. The 8 is the space left after the step's picture,
  // before the footer begins.
  const double expected = pictureTop + 544 + 8 + kFooter;
  QVERIFY2(std::abs(image.height() - expected) <= 1, qPrintable(QString::number(image.height())));
}

void TestShareDraw::veryLongRecipe() {
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = u"一道很长很长的菜 with a long Latin name that wraps onto a second line for sure"_s;
  r.recipeDescription = QString(u"描述文字"_s).repeated(100);
  r.foodList = thirtyLines();
  QList<StepInfo> steps;
  const QString picture = fx.addPicture(u"p.png"_s, Qt::magenta, QSize(300, 200));
  // All 15 steps use the same picture file, each with 120 characters of text that wraps within the
  // page.
  for (int i = 0; i < 15; ++i) steps << StepInfo(picture, QString(u"步骤说明"_s).repeated(30));
  r.stepList = steps;
  const QImage image = decodePng(runTask(ShareDraw().drawRecipeImage(r)));
  QCOMPARE(image.width(), 1200);
  // 15 pictures of 1088x725 alone are over 10000 pixels.
  QVERIFY2(image.height() > 15 * 725, qPrintable(QString::number(image.height())));
  // Looks for the step colour in a band of 1600 rows around the middle, since the exact place
  // depends on how the texts wrap. It shows that painting still works deep in a very tall page,
  // not just near the top.
  QVERIFY(hasColour(image, QRect(56, image.height() / 2 - 800, 1088, 1600), Qt::magenta));
  // The footer is looked for from the bottom edge here, as the height of the content is not
  // computed. The last 30 rows must be blank, which fits the 40 that close the footer.
  QVERIFY(hasColour(image, QRect(500, image.height() - 120, 200, 80), QColor(0xF2, 0x8C, 0x28)));
  QVERIFY(!rowsHaveInk(image, image.height() - 30, image.height()));
}

void TestShareDraw::unloadableCoverTakesNoRoom() {
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = u"汤"_s;
  r.coverUri = u"https://img.example.com/gone.jpg"_s;
  ShareImageLoader loader;
  int fetched = 0;
  // The lambda is a coroutine, so its capture lives in the closure and not in the coroutine's
  // frame; the loader that holds it has to outlive the drawing. The counter shows that the address
  // was asked for once, with no second try after the failure.
  loader.fetch = [&fetched](QString) -> QCoro::Task<std::optional<QByteArray>> {
    ++fetched;
    co_return std::nullopt;
  };
  const QImage image = decodePng(runTask(ShareDraw(loader).drawRecipeImage(r)));
  QCOMPARE(fetched, 1);
  // A failed cover is left out and does not fail the picture: the name begins at 56, as it does in
  // a recipe that has no cover at all.
  QVERIFY(!rowsHaveInk(image, 0, 56));
  QVERIFY(rowsHaveInk(image, 56, 56 + int(lineHeight(TextStyleType::title))));
}

void TestShareDraw::encodeFailureGivesNothing() {
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = u"汤"_s;
  ShareDraw draw;
  // An encoder that gives nothing must end in empty bytes, which a caller can test for, and the
  // real encoder must likewise answer a null image with nothing.
  draw.setEncoder([](const QImage&) { return std::optional<QByteArray>(); });
  QVERIFY(runTask(draw.drawRecipeImage(r)).isEmpty());
  QVERIFY(!ShareDraw::imageToUin8List(QImage()));
}

// The written picture is an 8-bit palette PNG of the drawn page: the same size, the white
// page still white, the rest close to what was drawn (a text page exactly), and far fewer
// bytes than the page's RGBA pixels.
void TestShareDraw::pictureIsASmallPaletteOfThePage_data() {
  // Qt Test runs the test once per row, and QFETCH finds the value by this column name. Text alone
  // stays under 256 colours and must survive exactly; photos exceed that and have to be reduced.
  QTest::addColumn<bool>("photos");
  QTest::newRow("text only") << false;
  QTest::newRow("cover and step photos") << true;
}

void TestShareDraw::pictureIsASmallPaletteOfThePage() {
  QFETCH(bool, photos);
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = u"红烧肉 Braised pork belly"_s;
  r.recipeDescription = QString(u"肥而不腻，入口即化。"_s).repeated(6);
  r.foodList = thirtyLines();
  QList<StepInfo> steps;
  const QString photo = photos ? addPhoto(u"p.jpg"_s, QSize(640, 480)) : QString();
  // With photos, steps 0, 2 and 4 carry the picture and the others are text alone, so smooth
  // gradients and sharp lettering have to share one palette.
  for (int i = 0; i < 6; ++i)
    steps << StepInfo(photos && i % 2 == 0 ? std::optional(photo) : std::nullopt, u"小火慢炖二十分钟。"_s.repeated(3));
  r.stepList = steps;
  if (photos) r.coverUri = photo;
  ShareDraw draw;
  QImage page;
  // Keeps the page as it was drawn and then calls the real encoder, so the two can be compared
  // pixel by pixel. RGB32 sets alpha to 255, which lets white be tested as the single value
  // ffffffff. The page is read only after runTask has returned.
  draw.setEncoder([&page](const QImage& drawn) {
    page = drawn.convertToFormat(QImage::Format_RGB32);
    return ShareDraw::imageToUin8List(drawn);
  });
  const QByteArray png = runTask(draw.drawRecipeImage(r));
  const QImage written = decodePng(png);
  QCOMPARE(written.format(), QImage::Format_Indexed8);
  QCOMPARE(written.size(), page.size());
  // Turns palette indexes back into colours, in the same format as the page, so that the scan
  // lines of both can be read as QRgb values.
  const QImage shown = written.convertToFormat(QImage::Format_RGB32);
  qint64 white = 0;
  qint64 whiteKept = 0;
  for (int y = 0; y < page.height(); ++y) {
    const auto* want = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    const auto* got = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    for (int x = 0; x < page.width(); ++x) {
      // Starts from pixels that are pure white on the page. Every one has to come back as pure
      // white, so dithering must not leave specks on the background.
      if (want[x] != 0xffffffffu) continue;
      ++white;
      whiteKept += got[x] == want[x];
    }
  }
  QCOMPARE(whiteKept, white);
  // Dithered pixels differ one by one; what the eye sees, the mean of each 4 x 4 block, stays.
  double error = 0;
  double worst = 0;
  int blocks = 0;
  // Takes whole blocks; up to three rows left over at the bottom are not measured. The width of
  // 1200 divides evenly by 4.
  for (int y = 0; y + 4 <= page.height(); y += 4)
    for (int x = 0; x + 4 <= page.width(); x += 4) {
      std::array<int, 3> want{};
      std::array<int, 3> got{};
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx) {
          const QRgb a = page.pixel(x + dx, y + dy);
          const QRgb b = shown.pixel(x + dx, y + dy);
          want[0] += qRed(a), want[1] += qGreen(a), want[2] += qBlue(a);
          got[0] += qRed(b), got[1] += qGreen(b), got[2] += qBlue(b);
        }
      for (int c = 0; c < 3; ++c) {
        // The channels are summed over the 16 pixels before subtracting, so dither errors of
        // opposite sign cancel. Sums of 3200 and 3040, for example, are means of 200 and 190 and
        // count as 10 levels off.
        const double off = std::abs(want[c] - got[c]) / 16.0;
        worst = std::max(worst, off);
        error += off;
      }
      ++blocks;
    }
  // The mean runs over three channels of every block and must stay below one level. The largest
  // single error is checked apart, because a small spoiled spot would vanish in this mean.
  QVERIFY2(error / (3.0 * blocks) < 1, qPrintable(QString::number(error / (3.0 * blocks))));
  // The footer's orange icon, a few pixels, came out brown (41 levels off) when the palette
  // was cut by pixel count alone.
  QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
  // Text on white has fewer than 256 colours: kept exactly.
  if (!photos) QCOMPARE(worst, 0.0);
  // Half a byte a pixel at most, an eighth of the page's RGBA pixels.
  const qint64 pixels = qint64(page.width()) * page.height();
  QVERIFY2(png.size() * 2 < pixels, qPrintable(QString::number(png.size()) + u" for "_s + QString::number(pixels)));
}

// A page of at most 256 colours comes back pixel for pixel, premultiplied pixels shown over
// white as the page shows them.
void TestShareDraw::fewColoursAreKeptExactly() {
  QImage page(300, 200, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  // Red equals x, so the 254 columns give 254 different colours. With the white columns to their
  // right and the one translucent pixel, the page has exactly 256, the most a palette can hold.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 254; ++x) page.setPixel(x, y, qRgb(x, (x * 7) % 256, 255 - x));
  page.setPixel(299, 199, qPremultiply(qRgba(0, 0, 0, 128)));
  const QImage written = decodePng(*SharePalette::png(SharePalette::indexed(page)));
  QCOMPARE(written.size(), page.size());
  const QImage shown = written.convertToFormat(QImage::Format_RGB32);
  // Column 299 is left out because its last pixel is translucent and is not expected back as
  // stored.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 299; ++x) QCOMPARE(shown.pixel(x, y), page.pixel(x, y) | 0xff000000u);
  // Black at alpha 128 over white leaves 255 - 128 = 127 in each channel.
  QCOMPARE(shown.pixel(299, 199), qRgb(127, 127, 127));
}

// The lines under one heading become one paragraph joined by the language's own comma: the
// picture is the same as one line holding that joined text.
void TestShareDraw::ingredientsJoinInTheUserLanguage_data() {
  QTest::addColumn<QString>("locale");
  // The text the two ingredients should become: name and amount joined by a hyphen, then a
  // full-width comma without a space for Chinese, or a comma and a space for the others.
  QTest::addColumn<QString>("joined");
  QTest::newRow("Chinese") << u"zh_CN"_s << u"Flour-200 g，Milk-300 ml"_s;
  QTest::newRow("English") << u"en_US"_s << u"Flour-200 g, Milk-300 ml"_s;
  QTest::newRow("German") << u"de_DE"_s << u"Flour-200 g, Milk-300 ml"_s;
}
void TestShareDraw::ingredientsJoinInTheUserLanguage() {
  QFETCH(QString, locale);
  QFETCH(QString, joined);
  ShareFixture fx;
  AppTranslation translation;
  translation.install(locale);
  // Everything but the ingredient list is the same in both drawings, so any difference between the
  // pictures comes from how the lines were joined.
  const auto draw = [](const QList<FoodInfo>& foods) {
    RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
    r.recipeName = u"Pancakes"_s;
    r.foodList = foods;
    return decodePng(runTask(ShareDraw().drawRecipeImage(r)));
  };
  const QImage lines = draw({FoodInfo(false, u"Flour"_s, u"200 g"_s), FoodInfo(false, u"Milk"_s, u"300 ml"_s)});
  const QImage one = draw({FoodInfo(false, joined, std::nullopt)});
  // Two null images would compare equal, so a drawing that failed twice would otherwise pass.
  QVERIFY(!lines.isNull());
  QCOMPARE(lines.size(), one.size());
  QVERIFY(lines == one);
  // Installs Chinese again, so that the row's language is not the last one installed.
  translation.install(u"zh_CN"_s);
}

void TestShareDraw::shoppingList() {
  ShareFixture fx;
  const auto food = [](QString name, QString amount, bool done) {
    TodoFoodInfo f;
    f.name = name;
    // An empty amount leaves the proportion unset, which is a different state from an empty text.
    if (!amount.isEmpty()) f.proportion = amount;
    f.isDone = done;
    return f;
  };
  const auto single = [](TodoFoodInfo f) {
    BuyTodoInfo b;
    b.type = BuyTodoInfo::kTypeSingle;
    b.singFoodInfo = f;
    return b;
  };
  const auto group = [](QString name, std::optional<QList<TodoFoodInfo>> lines) {
    BuyTodoInfo b;
    b.type = BuyTodoInfo::kTypeRecipe;
    TodoRecipeInfo t;
    t.name = name;
    t.todoFoodList = lines;
    b.todoRecipeInfo = t;
    return b;
  };
  const double titleOnly = 40 + lineHeight(TextStyleType::title) + kFooter;
  // The four ways to have nothing left to buy: a finished single item, a group with an empty list,
  // a group with no list, and a group whose lines are all finished. None may leave a heading or a
  // gap, so the page is as high as with the title alone.
  const QList<BuyTodoInfo> allDone{single(food(u"盐"_s, {}, true)), group(u"汤"_s, QList<TodoFoodInfo>{}),
                                   group(u"面"_s, std::nullopt),
                                   group(u"饭"_s, QList<TodoFoodInfo>{food(u"米"_s, u"1杯"_s, true)})};
  QImage image = decodePng(runTask(ShareDraw().drawTodoFoodImage(allDone, u"采购清单"_s)));
  QCOMPARE(image.width(), 900);
  QVERIFY2(std::abs(image.height() - titleOnly) <= 1, qPrintable(QString::number(image.height())));

  // The finished water line must disappear while its group stays, because the rice is still open.
  const QList<BuyTodoInfo> open{
      single(food(u"盐"_s, u"1包"_s, false)),
      group(u"饭"_s, QList<TodoFoodInfo>{food(u"米"_s, u"1杯"_s, false), food(u"水"_s, {}, true)})};
  image = decodePng(runTask(ShareDraw().drawTodoFoodImage(open, u"采购清单"_s)));
  // The expected height below comes to one title line, five body lines and 348 of fixed space: 40
  // on top, gaps of 48, 40 and 48, and the footer's 172.
  const double body = lineHeight(TextStyleType::body1);
  // "\n盐 ---- 1包" is two lines (48 gap), "\n饭" two lines (40 gap), "米 ---- 1杯" one (48 gap).
  const double expected = 40 + lineHeight(TextStyleType::title) + 48 + 2 * body + 40 + 2 * body + 48 + body + kFooter;
  QVERIFY2(
      std::abs(image.height() - expected) <= 2,
      qPrintable(QString::number(image.height()) + u' ' + QString::number(expected) + u' ' + QString::number(body)));
}

void TestShareDraw::drawFileName() {
  // The name can be compared with a constant only under the fixture. The share manager's tests
  // expect the same name for a recipe picture.
  ShareFixture fx;
  QCOMPARE(ShareDraw::getDrawFileName(), u"share1709784306123"_s);
  QCOMPARE(ShareDraw::getDrawFileName(), ShareDraw::getDrawFileName());
}

// Supplies main() with the application object that fonts need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestShareDraw)
#include "tst_share_draw.moc"
