/*
 * Checks the theme layer from colour maths up to the live model: scheme roles, size rules, tab
 * indicator geometry, the desktop's dark setting and ThemeModel's signals. Schemes are tested in
 * two ways, against a literal table for the default light theme and against tones and hues
 * measured through Hct for seeded ones. Methods ending in _data supply rows to the test of the
 * same name. The last test reads the QML sources from disk, so it needs the source tree as well as
 * the built program.
 */
#include "tst_theme.h"

#include "app/theme/app_icons.h"
#include "app/theme/color_scheme.h"
#include "app/theme/desktop_appearance.h"
#include "app/theme/hct.h"
#include "app/theme/theme_metrics.h"
#include "app/theme/theme_model.h"

#include <QDBusVariant>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using R = ColorRole;

namespace {
// Hue is an angle, so the shorter way round counts: 359 and 2 differ by 357, which gives 3. The
// fmod lets callers pass a sum above 360, such as 370 against 10, which gives 0.
double hueDistance(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}
}  // namespace

void TestTheme::defaultLightSchemeIsExact() {
  const ColorScheme s = ColorScheme::forThemeColor(0xFFFB8C00, false);
  QVERIFY(s.isDefTheme());
  QVERIFY(!s.dark);
  const std::pair<R, QRgb> expected[] = {{R::primary, 0xFFFB8C00},
                                         {R::onPrimary, 0xFFF0F0F0},
                                         {R::primaryContainer, 0xFFFFEDE4},
                                         {R::onPrimaryContainer, 0xFF212121},
                                         {R::secondary, 0xFF212121},
                                         {R::onSecondary, 0xFFF5F5F5},
                                         {R::secondaryContainer, 0xFFF4F4F4},
                                         {R::onSecondaryContainer, 0xFF311300},
                                         {R::tertiary, 0xFF212121},
                                         {R::onTertiary, 0xFFF5F5F5},
                                         {R::tertiaryContainer, 0xFFE5E6AD},
                                         {R::onTertiaryContainer, 0xFF1C1D00},
                                         {R::error, 0xFFBA1A1A},
                                         {R::onError, 0xFFFFFFFF},
                                         {R::errorContainer, 0xFFFFDAD6},
                                         {R::onErrorContainer, 0xFF410002},
                                         {R::surface, 0xFFFEFEFE},
                                         {R::onSurface, 0xFF252525},
                                         {R::surfaceContainerHighest, 0xFFF5F5F5},
                                         {R::onSurfaceVariant, 0xBB201A17},
                                         {R::outline, 0xFF84746A},
                                         {R::outlineVariant, 0x29D7C3B7},
                                         {R::shadow, 0xFF000000},
                                         {R::scrim, 0xFF000000},
                                         {R::inverseSurface, 0xFF362F2B},
                                         {R::onInverseSurface, 0xFFFBEEE8},
                                         {R::inversePrimary, 0xFFFFB786},
                                         {R::surfaceTint, 0xFF964900},
                                         {R::background, 0xFFFCFCFC},
                                         {R::onBackground, 0xFF201A17}};
  // Comparing hexadecimal text makes a failure print readable colour values; the numbers
  // themselves would show in decimal.
  for (const auto& [role, argb] : expected) QCOMPARE(QString::number(s[role], 16), QString::number(argb, 16));
}

void TestTheme::defaultDarkIsSeededFromGreen() {
  const ColorScheme dark = ColorScheme::forThemeColor(0xFFFB8C00, true);
  QVERIFY(dark.dark);
  QVERIFY(!dark.isDefTheme());
  // The default orange does not seed its own dark scheme. Dark mode with that colour equals a
  // scheme seeded from this green, and it does not count as the default theme.
  QCOMPARE(dark, ColorScheme::fromSeed(0xFF4CAF50, true));
  QVERIFY(hueDistance(Hct::fromArgb(dark[R::primary]).hue, Hct::fromArgb(0xFF4CAF50).hue) < 3);
}

void TestTheme::seededRolesSitAtTheirTones_data() {
  QTest::addColumn<quint32>("seed");
  QTest::addColumn<bool>("dark");
  for (quint32 seed : {0xFF2196F3u, 0xFF9C27B0u, 0xFFE91E63u, 0xFF009688u, 0xFF795548u}) {
    // The seed and mode go into the row name, so each row is distinct and a failure tells which
    // scheme broke.
    QTest::addRow("%08x light", seed) << seed << false;
    QTest::addRow("%08x dark", seed) << seed << true;
  }
}

void TestTheme::seededRolesSitAtTheirTones() {
  QFETCH(quint32, seed);
  QFETCH(bool, dark);
  const ColorScheme s = ColorScheme::fromSeed(seed, dark);
  const Hct::Color c = Hct::fromArgb(seed);
  // One expected role: its tone in each mode and how far its hue is turned from the seed's. Tone
  // runs from 0 for black to 100 for white.
  struct Case {
    R role;
    double light, dark;
    double hueOffset;  // relative to the seed's hue; < 0: no hue test (near-grey tones)
  };
  const Case cases[] = {{R::primary, 40, 80, 0},
                        {R::onPrimary, 100, 20, -1},
                        {R::primaryContainer, 90, 30, 0},
                        {R::onPrimaryContainer, 10, 90, -1},
                        {R::secondary, 40, 80, 0},
                        {R::tertiary, 40, 80, 60},
                        {R::surface, 99, 10, -1},
                        {R::onSurface, 10, 90, -1},
                        {R::onSurfaceVariant, 30, 80, -1},
                        {R::outline, 50, 60, -1},
                        {R::outlineVariant, 80, 30, -1},
                        {R::inverseSurface, 20, 90, -1},
                        {R::onInverseSurface, 95, 20, -1},
                        {R::inversePrimary, 80, 40, 0},
                        {R::surfaceContainerHighest, 90, 22, -1}};
  for (const Case& k : cases) {
    const double tone = dark ? k.dark : k.light;
    const Hct::Color got = Hct::fromArgb(s[k.role]);
    // Half a tone of tolerance is needed because a colour stored in 8-bit channels cannot hit a
    // tone exactly.
    QVERIFY2(std::abs(got.tone - tone) <= 0.5,
             qPrintable(QString::fromLatin1(ColorScheme::roleName(k.role)) + u" tone "_s + QString::number(got.tone)));
    if (k.hueOffset >= 0) {
      // The tertiary role sits 60 degrees on from the seed, so this sum can pass 360; hueDistance
      // wraps it.
      QVERIFY2(hueDistance(got.hue, c.hue + k.hueOffset) < 4.0,
               qPrintable(QString::fromLatin1(ColorScheme::roleName(k.role)) + u" hue "_s + QString::number(got.hue) +
                          u" seed "_s + QString::number(c.hue)));
    }
  }
  const Hct::Color err = Hct::fromArgb(s[R::error]);
  // The error hue stays near 25 whatever the seed, so it is compared with a constant and not with
  // c.hue.
  QVERIFY(hueDistance(err.hue, 25) < 4.0);
  QCOMPARE(s[R::surfaceTint], s[R::primary]);
}

void TestTheme::tone95PrimaryContainerOnlyInLight() {
  const QRgb seed = 0xFF2196F3;
  const ColorScheme light = ColorScheme::forThemeColor(seed, false);
  const ColorScheme dark = ColorScheme::forThemeColor(seed, true);
  // forThemeColor lifts this role from the tone 90 that fromSeed gives to 95 in light mode; dark
  // keeps fromSeed's tone 30.
  QVERIFY(std::abs(Hct::lstarFromArgb(light[R::primaryContainer]) - 95) <= 0.5);
  QCOMPARE(dark[R::primaryContainer], ColorScheme::fromSeed(seed, true)[R::primaryContainer]);
  QVERIFY(std::abs(Hct::lstarFromArgb(dark[R::primaryContainer]) - 30) <= 0.5);
  // The light scheme keeps every other seeded role.
  ColorScheme seeded = ColorScheme::fromSeed(seed, false);
  // Copying the one role that may differ lets the whole-scheme comparison below catch a change in
  // any other.
  seeded[R::primaryContainer] = light[R::primaryContainer];
  QCOMPARE(light, seeded);
}

void TestTheme::defaultColourReturnsToDefaultSchemes() {
  QCOMPARE(ColorScheme::forThemeColor(0xFFFB8C00, false), ColorScheme::defaultLight());
  // Another alpha is another colour.
  QVERIFY(!ColorScheme::forThemeColor(0x80FB8C00, false).isDefTheme());
}

void TestTheme::swatch_data() {
  QTest::addColumn<quint32>("colour");
  QTest::addColumn<bool>("dark");
  QTest::addColumn<quint32>("own");
  // The third value is the swatch's own colour. For the default theme it is a fixed near-white or
  // near-black; for other seeds it is the inversePrimary role of the matching scheme.
  QTest::newRow("default light") << 0xFFFB8C00u << false << 0xFFFEFEFEu;
  QTest::newRow("default dark") << 0xFFFB8C00u << true << 0xFF201A17u;
  QTest::newRow("blue light") << 0xFF2196F3u << false
                              << quint32(ColorScheme::fromSeed(0xFF2196F3, false)[R::inversePrimary]);
  QTest::newRow("blue dark") << 0xFF2196F3u << true
                             << quint32(ColorScheme::fromSeed(0xFF2196F3, true)[R::inversePrimary]);
}

void TestTheme::swatch() {
  QFETCH(quint32, colour);
  QFETCH(bool, dark);
  QFETCH(quint32, own);
  const ColorSwatch s = ColorSwatch::of(colour, dark);
  QCOMPARE(s.color, own);
  // shade500 gives back the chosen colour unchanged in both modes, even where the swatch's own
  // colour differs from it.
  QCOMPARE(s.shade500, colour);
}

void TestTheme::widthTests_data() {
  QTest::addColumn<double>("width");
  QTest::addColumn<bool>("big");
  QTest::addColumn<bool>("c800");
  QTest::addColumn<double>("mini");
  // Rows sit on and just above each limit, since the tests are strict: exactly 720 is still small
  // and 720.5 is big, and 800 behaves the same way for the second limit.
  QTest::newRow("720") << 720.0 << false << false << 64.0;
  QTest::newRow("720.5") << 720.5 << true << false << 80.0;
  QTest::newRow("800") << 800.0 << true << false << 80.0;
  QTest::newRow("800.5") << 800.5 << true << true << 80.0;
}

void TestTheme::widthTests() {
  QFETCH(double, width);
  QFETCH(bool, big);
  QFETCH(bool, c800);
  QFETCH(double, mini);
  QCOMPARE(AppTheme::isBigScreenModel(width), big);
  QCOMPARE(AppTheme::isBigScreenModelC720(width), big);
  QCOMPARE(AppTheme::isBigScreenModelC800(width), c800);
  // Despite the similar name, this one switches at 800 and not at 720.
  QCOMPARE(AppTheme::isMarkPlanBigScreenModel(width), c800);
  QCOMPARE(AppTheme::miniRecipeImageSize(width), mini);
  // The rail takes room only above 800, however large the inset.
  QCOMPARE(AppTheme::navigationRailWidthSum(300, width), c800 ? 380.0 : 0.0);
}

void TestTheme::insetMetrics() {
  // The first 10 units of inset are absorbed: 30 leaves 20, and 4 gives 0 and not -6.
  QCOMPARE(AppTheme::navigationRailWidthLeft(10), 0.0);
  QCOMPARE(AppTheme::navigationRailWidthLeft(4), 0.0);
  QCOMPARE(AppTheme::navigationRailWidthLeft(30), 20.0);
  QCOMPARE(BaseTheme::bottomAppBarHeight(0), 48.0);
  QCOMPARE(BaseTheme::bottomAppBarHeight(40), 58.0);
  QCOMPARE(BaseTheme::baseMaxContentWidth(1200), 600.0);
  // A narrow width passes through whole, so the 600 above is not simply half of 1200.
  QCOMPARE(BaseTheme::baseMaxContentWidth(480), 480.0);
  // With the first argument true, the given scale is ignored and 1.0 is used.
  QCOMPARE(AppTheme::textScale(true, 1.23), 1.0);
  QCOMPARE(AppTheme::textScale(false, 1.23), 1.23);
}

void TestTheme::iconSizes_data() {
  QTest::addColumn<double>("size");  // < 0: none
  QTest::addColumn<double>("scale");
  QTest::addColumn<double>("expected");
  // An icon without a size starts from 24, so 24 × 2.5 = 60 is cut to 48, and 24 × 0.3 = 7.2 is
  // raised to 10 in the last row.
  QTest::newRow("unsized at 2.5 clamps to 48") << -1.0 << 2.5 << 48.0;
  QTest::newRow("8 clamps to 10") << 8.0 << 1.0 << 10.0;
  QTest::newRow("unsized at 1.0") << -1.0 << 1.0 << 24.0;
  QTest::newRow("unsized at 0.3 clamps to 10") << -1.0 << 0.3 << 10.0;
}

void TestTheme::iconSizes() {
  QFETCH(double, size);
  QFETCH(double, scale);
  QFETCH(double, expected);
  // The column holds plain doubles, so a negative size stands for an absent one and is turned into
  // an empty optional here.
  QCOMPARE(AppTheme::symbolIconSize(size < 0 ? std::nullopt : std::optional<double>(size), scale), expected);
  QCOMPARE(BaseTheme::iconSize(20, 1.0), 20.0);
  // 1.23 and 24.6 have no exact binary form, so the product is compared with a tolerance.
  QVERIFY(qFuzzyCompare(BaseTheme::iconSize(20, 1.23), 24.6));
}

void TestTheme::tabIndicatorGeometry() {
  const RoundTabIndicator theme;  // w 3, bottom inset 4, gradient
  const RoundTabIndicator::Rect tab{10, 0, 110, 48};
  const auto bar = theme.bar(tab);
  // The side insets are 3 each, taking 10 to 13 and 110 to 107. The bottom rises by the inset of 4
  // plus half the bar's width, 1.5.
  QCOMPARE(bar.left, 13.0);
  QCOMPARE(bar.right, 107.0);
  QCOMPARE(bar.bottom, 48 - 5.5);
  QCOMPARE(bar.bottom - bar.top, 3.0);
  QCOMPARE(theme.radius(), 1.5);
  // Without a gradient: a round-capped line half the width above the inset bottom.
  RoundTabIndicator plain = theme;
  plain.gradient = false;
  const auto line = plain.strokeLine(tab);
  QCOMPARE(line.top, 48 - 4 - 1.5);
  // The line's ends lie half a width outside the inset rectangle: 13 - 1.5 = 11.5 and 107 + 1.5 =
  // 108.5.
  QCOMPARE(line.left, 11.5);
  QCOMPARE(line.right, 108.5);
  // Right to left swaps the side insets.
  RoundTabIndicator lopsided = theme;
  lopsided.insets.left = 6;
  // The left inset of 6 moves to the other side: 110 - 6 = 104 right to left, 10 + 6 = 16 left to
  // right.
  QCOMPARE(lopsided.indicatorRect(tab, true).right, 104.0);
  QCOMPARE(lopsided.indicatorRect(tab, false).left, 16.0);
  // Half-way between two: interpolated and never a gradient.
  RoundTabIndicator other = theme;
  other.width = 5;
  other.insets.bottom = 8;
  const RoundTabIndicator mid = RoundTabIndicator::lerp(theme, other, 0.5);
  QCOMPARE(mid.width, 4.0);
  QCOMPARE(mid.insets.bottom, 6.0);
  // Both ends have a gradient here, yet the interpolated indicator drops it and so takes the plain
  // line's path.
  QVERIFY(!mid.gradient);
}

void TestTheme::portalValue_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<bool>("dark");
  QTest::newRow("1 dark") << QVariant(1u) << true;
  QTest::newRow("2 light") << QVariant(2u) << false;
  QTest::newRow("0 no preference") << QVariant(0u) << false;
  QTest::newRow("missing") << QVariant() << false;
  // QVariant would convert this string to the number 1, so the type has to be checked before the
  // value is.
  QTest::newRow("wrong type") << QVariant(u"1"_s) << false;
  // The value is wrapped twice, so peeling off a single QDBusVariant layer is not enough.
  QTest::newRow("wrapped 1") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))))
                             << true;
  QTest::newRow("wrapped string") << QVariant::fromValue(QDBusVariant(QVariant(u"dark"_s))) << false;
}

void TestTheme::portalValue() {
  QFETCH(QVariant, value);
  QFETCH(bool, dark);
  QCOMPARE(DesktopAppearance::isDarkValue(value), dark);
}

void TestTheme::modelFollowsSettingsAndDesktop() {
  ThemeSettings settings;
  // The callback captures settings by reference, so the edits below are visible to the model when
  // it next reads. settings must be declared first so that it outlives the model.
  ThemeModel model([&settings] { return settings; });
  QSignalSpy themeSpy(&model, &ThemeModel::themeChanged);
  QVERIFY(!model.isDark());
  QVERIFY(model.current().isDefTheme());
  model.setSystemDark(true);
  QVERIFY(model.isDark());
  QCOMPARE(themeSpy.count(), 1);
  QCOMPARE(model.current(), ColorScheme::forThemeColor(ColorScheme::kDefaultThemeColor, true));
  // The user's own choice wins over the desktop.
  settings.customAppearance = 1;
  // A refresh carrying another tag is ignored: the new setting says light, but the model stays
  // dark until its own tag arrives on the next call.
  model.refreshedWith(u"other"_s);
  QVERIFY(model.isDark());
  model.refreshedWith(u"ThemeControllerTag"_s);
  QVERIFY(!model.isDark());
  // Going back to 0 follows the desktop again. The model must have remembered the dark state from
  // setSystemDark, which is not called a second time.
  settings.customAppearance = 0;
  settings.themeColor = 0xFF2196F3;
  model.refreshedWith(u"ThemeControllerTag"_s);
  QVERIFY(model.isDark());
  // Both schemes follow the new colour, the one read before the change too.
  QCOMPARE(model.light(), ColorScheme::forThemeColor(0xFF2196F3, false));
  QCOMPARE(model.current(), ColorScheme::forThemeColor(0xFF2196F3, true));
  // A text-size change re-reads the scale without rebuilding the schemes.
  settings.isSystemTextScaleFactor = false;
  settings.textScaleFactor = 1.23;
  // Clearing the spy drops the signals of the earlier theme changes, so the zero count below
  // speaks for the text-scale reload alone.
  themeSpy.clear();
  QSignalSpy sizeSpy(&model, &ThemeModel::textScaleChanged);
  model.reloadTextScale();
  QCOMPARE(model.textScale(), 1.23);
  QCOMPARE(sizeSpy.count(), 1);
  QCOMPARE(themeSpy.count(), 0);
}

// A code point with no picture draws nothing: the button is there, its icon is not. Screens
// name icons by literal code points, so every one on a symbol or icon line must be known.
void TestTheme::everyIconTheScreensNameHasAPicture() {
  const QString root = QStringLiteral(SL_SOURCE_DIR);
  // Matches from the property name to the end of its line. A conditional on that line yields both
  // its code points, while one continued on the next line is not seen. Names such as iconSize do
  // not match, because the colon must follow directly, apart from spaces.
  static const QRegularExpression line(QStringLiteral(R"(\b(symbol|icon)\s*:[^\n]*)"));
  // The word boundaries keep an eight-digit colour such as 0xFF2196F3 from matching in part. Five
  // decimal digits are enough, since the range accepted below runs from 57344 to 63743.
  static const QRegularExpression code(QStringLiteral(R"(\b(0x[0-9A-Fa-f]{4,5}|\d{5})\b)"));
  QStringList missing;
  int seen = 0;
  QDirIterator it(root + u"/src"_s, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = line.globalMatch(text); m.hasNext();) {
      const QString rest = m.next().captured(0);
      for (auto c = code.globalMatch(rest); c.hasNext();) {
        const QString literal = c.next().captured(1);
        bool ok = false;
        const int point = literal.startsWith(u"0x"_s) ? literal.mid(2).toInt(&ok, 16) : literal.toInt(&ok);
        // The bounds are Unicode's private use area in the basic plane, where icon fonts place
        // their glyphs.
        if (!ok || point < 0xE000 || point > 0xF8FF) continue;  // sizes, colours: not icons
        ++seen;
        const QString asset = AppIcons::assetFor(point);
        // A code point fails if it has no asset name or if the named file is absent under the
        // source root. Failures are gathered so that one run lists them all with their files.
        if (asset.isEmpty() || !QFile::exists(root + u'/' + asset))
          missing << QDir(root).relativeFilePath(path) + u": "_s + literal;
      }
    }
  }
  // Without this floor, a pattern that stopped matching would leave the missing list empty and the
  // test would pass having checked nothing.
  QVERIFY2(seen > 50, "the scan found no icon code points; has the way screens name icons changed?");
  QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}
