/*
 * Checks the colours and button settings that NamedStyles derives from a ColorScheme. The tests
 * set fixed values for the default light scheme against values computed from the roles of seeded
 * schemes. Rows from stateRules_data feed stateRules, which resolves a style's colour for one
 * combination of focus, press and disable. Each test builds its own schemes, so they share no
 * state and can run in any order.
 */
#include "tst_theme.h"

#include "app/theme/named_styles.h"

#include <QTest>

using R = ColorRole;

void TestNamedStyles::surfacesInDefaultAndSeeded() {
  const NamedStyles def(ColorScheme::defaultLight());
  for (int level = 1; level <= 5; ++level) QCOMPARE(def.surfaceLevel(level), 0xFFFEFEFEu);
  // A present but fully transparent tint is not the same as no tint: the default scheme gives 0,
  // while the seeded one below must give an empty optional.
  QCOMPARE(def.dialogSurfaceTintColor(), std::optional<QRgb>(0u));

  const ColorScheme seeded = ColorScheme::forThemeColor(0xFF2196F3, false);
  const NamedStyles n(seeded);
  QVERIFY(!n.dialogSurfaceTintColor());
  // Each level carries more of the primary: it moves away from the surface, towards it.
  const auto distance = [](QRgb a, QRgb b) {
    // Alpha is left out of this sum of channel differences, which is why the loop checks
    // separately that each level is opaque.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
  };
  int last = 0;
  for (int level = 1; level <= 5; ++level) {
    const QRgb c = n.surfaceLevel(level);
    QCOMPARE(qAlpha(c), 255);
    const int d = distance(c, seeded[R::surface]);
    // Since last starts at 0, the strict comparison also demands that level 1 already differs from
    // the plain surface, and two equal neighbouring levels fail.
    QVERIFY2(d > last, qPrintable(QString::number(level)));
    last = d;
  }
  // Pins the first level exactly: primary at 5% opacity blended over the surface, where the loop
  // proves just the order.
  QCOMPARE(n.surface1(), ColorOps::blendOver(ColorOps::withOpacity(seeded[R::primary], 0.05), seeded[R::surface]));
}

void TestNamedStyles::stateRules_data() {
  QTest::addColumn<int>("style");  // 0 delTextButtonStyle fg, 1 cardButtonStyle bg, 2 outline fg
  QTest::addColumn<bool>("focused");
  QTest::addColumn<bool>("pressed");
  QTest::addColumn<bool>("disabled");
  QTest::addColumn<quint32>("expected");
  const ColorScheme s = ColorScheme::defaultLight();
  const NamedStyles n(s);
  const quint32 err = s[R::error];
  // 137 of 255 is about 54% opacity; the colour channels stay those of the error role.
  const quint32 errDim = ColorOps::withAlpha(err, 137);
  const quint32 card = n.cardButtonOnBackground();
  const quint32 cardDim = ColorOps::withAlpha(card, 137);
  QTest::newRow("delete normal") << 0 << false << false << false << err;
  QTest::newRow("delete pressed") << 0 << false << true << false << errDim;
  QTest::newRow("delete disabled") << 0 << false << false << true << errDim;
  // These two rows fix the precedence. Focus beats disabled, so the colour is undimmed, but
  // pressed beats focus, so it dims again.
  QTest::newRow("delete disabled with focus") << 0 << true << false << true << err;
  QTest::newRow("delete focused and pressed") << 0 << true << true << false << errDim;
  QTest::newRow("card disabled") << 1 << false << false << true << cardDim;
  // For the card, pressed or focused wins over disabled and restores the full colour; disabled
  // alone dims it.
  QTest::newRow("card disabled pressed") << 1 << false << true << true << card;
  QTest::newRow("card disabled focused") << 1 << true << false << true << card;
  QTest::newRow("outline focused") << 2 << true << false << false << quint32(s[R::primary]);
  QTest::newRow("outline normal") << 2 << false << false << false << quint32(s[R::onSurface]);
  // Alpha 0x61 is 97, about 38% black, so the disabled outline text is not a dimmed form of
  // onSurface.
  QTest::newRow("outline disabled") << 2 << false << false << true << 0x61000000u;
}

void TestNamedStyles::stateRules() {
  QFETCH(int, style);
  QFETCH(bool, focused);
  QFETCH(bool, pressed);
  QFETCH(bool, disabled);
  QFETCH(quint32, expected);
  const NamedStyles n(ColorScheme::defaultLight());
  // Any style number other than 0 or 1 falls through to the outline button, so a new style needs
  // its own branch here as well as rows.
  const StateColor c = style == 0   ? n.delTextButtonStyle().foreground
                       : style == 1 ? n.cardButtonStyle().background
                                    : n.outlineButtonStyle().foreground;
  QCOMPARE(c.resolve(focused, pressed, disabled), std::optional<QRgb>(expected));
  // The activity style leaves dimmed states to the control.
  QCOMPARE(n.schemeActivityButtonStyle().background.resolve(false, true, false), std::nullopt);
}

void TestNamedStyles::appColours() {
  const NamedStyles light(ColorScheme::defaultLight());
  // The default colour in dark mode gives a seeded scheme, so this exercises the dark branch and
  // not a dark copy of the default table.
  const NamedStyles dark(ColorScheme::forThemeColor(0xFFFB8C00, true));
  QCOMPARE(light.inventoryBackground(InventoryState::expiring), 0xFFF9A825u);
  QCOMPARE(dark.inventoryBackground(InventoryState::expiring), 0xFFFFF59Du);
  QCOMPARE(light.inventoryBackground(InventoryState::useUp), light.inventoryBackground(InventoryState::normal));
  QCOMPARE(light.inventoryBackground(InventoryState::expired), 0xFFBA1A1Au);
  QCOMPARE(light.planHistoryCardColor(true), 0xFFF5F5F5u);
  const NamedStyles seeded(ColorScheme::forThemeColor(0xFF2196F3, false));
  // In a seeded scheme the card follows the surface levels, whereas the default light scheme above
  // uses a fixed grey.
  QCOMPARE(seeded.planHistoryCardColor(true), seeded.surface1());
  QCOMPARE(seeded.planHistoryCardColor(false), seeded.surface2());
  QCOMPARE(light.black38(), 0x61000000u);
  // In dark mode the colour turns white. Its alpha is 98 against 97 in light, so neither value can
  // be had from the other by inverting the channels alone.
  QCOMPARE(dark.black38(), 0x62FFFFFFu);
  QCOMPARE(dark.black87(), 0xFFFFFFFFu);
  QCOMPARE(light.cardSlideColor(), 0x29D7C3B7u);
  // Seeded schemes use about 30% opacity in light (76 of 255) and 50% in dark (127 of 255); the
  // default keeps its own fixed colour.
  QCOMPARE(qAlpha(seeded.cardSlideColor()), 76);
  QCOMPARE(qAlpha(NamedStyles(ColorScheme::forThemeColor(0xFF2196F3, true)).cardSlideColor()), 127);
}

void TestNamedStyles::buttonGeometry() {
  const NamedStyles n(ColorScheme::defaultLight());
  // The optional must hold zero insets; an empty optional would fail this comparison.
  QCOMPARE(n.customTagOutlinedButtonStyle(true, false).padding, std::optional(EdgeInsets{}));
  QCOMPARE(n.customTagOutlinedButtonStyle(true).padding, std::optional(EdgeInsets{8, 6, 8, 6}));
  QCOMPARE(n.activityCancelMiniBigButtonStyle(), n.activityCancelBigButtonStyle());
  const ButtonStyle activity = n.schemeActivityButtonStyle();
  QCOMPARE(activity.padding, std::optional(EdgeInsets::symmetric(12, 16)));
  QCOMPARE(activity.radius, std::optional(10.0));
  QCOMPARE(activity.shrinkWrap, std::optional(false));
  QCOMPARE(n.outlineButtonStyle().borderColor, std::optional<QRgb>(0x1F000000));
  const ButtonStyle darkOutline = NamedStyles(ColorScheme::forThemeColor(0xFFFB8C00, true)).outlineButtonStyle();
  // The light border is black at alpha 0x1F, about 12%, while a dark scheme takes its outline
  // role.
  QCOMPARE(darkOutline.borderColor, std::optional<QRgb>(ColorScheme::forThemeColor(0xFFFB8C00, true)[R::outline]));
  QVERIFY(!n.normalButtonStyle().borderWidth);
  // An unchecked tag keeps a border colour that is set but transparent, unlike normalButtonStyle,
  // whose border width is left unset.
  QCOMPARE(n.customTagButtonStyleMax1(false).borderColor, std::optional<QRgb>(0u));
  QCOMPARE(n.customTagButtonStyleMax(true).borderWidth, std::optional(2.0));
}
