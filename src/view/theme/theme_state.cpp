/*
 * Gives QML the colours, styles and sizes of the theme model as maps and script objects that are
 * built on first read and kept. Two groups of slots hold them: one is emptied when the theme or
 * the appearance override changes, the other when the text scale does, and in both cases the
 * emptying comes before the signal that makes bindings read again. Named lookups with a parameter
 * are computed at every call and fall back to the kept maps for plain names. Colours in force go
 * through scheme(), so the override reaches them without touching the model.
 */
#include "view/theme/theme_state.h"

#include "app/theme/theme_metrics.h"
#include "view/services/qml_services.h"

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {
QColor toColor(std::optional<QRgb> c, const QColor& fallback) { return c ? QColor::fromRgba(*c) : fallback; }

// Takes the number QML passes for an inventory state. The range check comes before the cast, so 7
// or -1 gives normal instead of a value outside the enum; an argument that is no number converts
// to 0 and selects the state numbered 0.
InventoryState inventoryOf(const QVariant& arg) {
  const int i = arg.toInt();
  return i >= 0 && i <= 3 ? static_cast<InventoryState>(i) : InventoryState::normal;
}
}  // namespace

QColor QmlButtonStyle::background(bool focused, bool pressed, bool disabled, const QColor& fallback) const {
  return toColor(m_s.background.resolve(focused, pressed, disabled), fallback);
}
QColor QmlButtonStyle::foreground(bool focused, bool pressed, bool disabled, const QColor& fallback) const {
  return toColor(m_s.foreground.resolve(focused, pressed, disabled), fallback);
}
// A style without a border colour gives transparent, so QML gets a valid colour to draw with.
QColor QmlButtonStyle::borderColor() const { return toColor(m_s.borderColor, Qt::transparent); }

ThemeState::ThemeState(ThemeModel& model, QJSEngine* engine, QObject* parent)
    : QObject(parent), m_model(model), m_engine(engine) {
  // Connected to the object's own signal, so model changes and override changes both count. Being
  // the first connection made, it runs before those of QML bindings, which therefore read the new
  // revision when they are evaluated again.
  connect(this, &ThemeState::themeChanged, this, [this] { ++m_revision; });
  connect(&m_model, &ThemeModel::themeChanged, this, [this] {
    m_themeMaps = {};
    Q_EMIT themeChanged();
  });
  // A text scale change leaves the colour maps and the revision alone, since nothing kept in them
  // depends on the scale.
  connect(&m_model, &ThemeModel::textScaleChanged, this, [this] {
    m_sizeMaps = {};
    Q_EMIT sizesChanged();
  });
}

// Fills the slot on the first call and returns the kept map afterwards; the maker is not called
// again until the slot is emptied. The returned copy shares its data with the slot, so handing it
// out by value is cheap.
QVariantMap ThemeState::kept(Kept& slot, const std::function<QVariantMap()>& make) {
  if (!slot.map) slot.map = make();
  return *slot.map;
}

// Builds the script object from the same slot's map, so a C++ read and a QML read share one map.
// The object is shared by all readers until the slot is emptied.
QJSValue ThemeState::scripted(Kept& slot, const std::function<QVariantMap()>& make) const {
  if (!slot.script) {
    QJSEngine* engine = m_engine ? m_engine : qjsEngine(this);
    // Undefined is returned without being stored, so a later read tries again once the object
    // belongs to an engine.
    if (!engine) return QJSValue(QJSValue::UndefinedValue);
    slot.script = engine->toScriptValue(kept(slot, make));
  }
  return *slot.script;
}

QVariantMap ThemeState::colors() const {
  return kept(m_themeMaps.colors, [this] { return rolesOf(scheme()); });
}
// Must pass the same maker as colors(): whichever of the two is read first fills the map for both.
// The other pairs below follow the same rule.
QJSValue ThemeState::colorsScript() const {
  return scripted(m_themeMaps.colors, [this] { return rolesOf(scheme()); });
}
// Reads the model's light scheme directly, as dark() does the dark one, so neither follows
// isDark() or the override.
QVariantMap ThemeState::light() const {
  return kept(m_themeMaps.light, [this] { return rolesOf(m_model.light()); });
}
QJSValue ThemeState::lightScript() const {
  return scripted(m_themeMaps.light, [this] { return rolesOf(m_model.light()); });
}
QVariantMap ThemeState::dark() const {
  return kept(m_themeMaps.dark, [this] { return rolesOf(m_model.dark()); });
}
QJSValue ThemeState::darkScript() const {
  return scripted(m_themeMaps.dark, [this] { return rolesOf(m_model.dark()); });
}
QVariantMap ThemeState::styles() const {
  return kept(m_themeMaps.styles, [this] { return makeStyles(); });
}
QJSValue ThemeState::stylesScript() const {
  return scripted(m_themeMaps.styles, [this] { return makeStyles(); });
}
QVariantMap ThemeState::buttons() const {
  return kept(m_themeMaps.buttons, [this] { return makeButtons(); });
}
QJSValue ThemeState::buttonsScript() const {
  return scripted(m_themeMaps.buttons, [this] { return makeButtons(); });
}
QVariantMap ThemeState::text() const {
  return kept(m_sizeMaps.text, [this] { return makeText(); });
}
QJSValue ThemeState::textScript() const {
  return scripted(m_sizeMaps.text, [this] { return makeText(); });
}
QVariantMap ThemeState::icon() const {
  return kept(m_sizeMaps.icon, [this] { return makeIcon(); });
}
QJSValue ThemeState::iconScript() const {
  return scripted(m_sizeMaps.icon, [this] { return makeIcon(); });
}

ThemeState* ThemeState::create(QQmlEngine* engine, QJSEngine*) {
  // One per engine (the engine owns it); the model is the root's, which follows the
  // desktop's dark mode from the first window on.
  ThemeModel* model = QmlServices::forSingleton<ThemeModel>(engine, "Theme");
  // With no model handed to the engine there is nothing to refer to, as the constructor takes a
  // reference; QML then gets no Theme object.
  if (!model) return nullptr;
  model->followDesktop();
  return new ThemeState(*model, engine);
}

// The override is tested first, so while it is 1 or 2 a change of the model's own brightness does
// not alter the answer.
bool ThemeState::isDark() const {
  if (m_override == 1) return false;
  if (m_override == 2) return true;
  return m_model.isDark();
}

const ColorScheme& ThemeState::scheme() const { return isDark() ? m_model.dark() : m_model.light(); }

// Values other than 1 and 2 count as no override: 0 or 5 becomes -1. This happens before the
// comparison, so passing 0 while none is set emits nothing. The new mode is stored and the maps
// dropped before the signal, because bindings may read them while it is being delivered.
void ThemeState::setAppearanceOverride(int mode) {
  if (mode != 1 && mode != 2) mode = -1;
  if (mode == m_override) return;
  m_override = mode;
  m_themeMaps = {};
  Q_EMIT themeChanged();
}

// Goes through the enum up to its count entry, using the number both as index into the roles and
// to get the name. The enum, the names and the array must keep the same order; a role added to all
// three reaches QML with no change here.
QVariantMap ThemeState::rolesOf(const ColorScheme& s) {
  QVariantMap m;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ColorRole::count); ++i) {
    m.insert(QString::fromLatin1(ColorScheme::roleName(static_cast<ColorRole>(i))), QColor::fromRgba(s.roles[i]));
  }
  return m;
}

QVariantMap ThemeState::makeStyles() const {
  const NamedStyles n(scheme());
  // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would drop.
  const auto c = [](QRgb v) { return QVariant::fromValue(QColor::fromRgba(v)); };
  QVariantMap m{{u"black38"_s, c(n.black38())},
                {u"black54"_s, c(n.black54())},
                {u"black87"_s, c(n.black87())},
                {u"surface1"_s, c(n.surface1())},
                {u"surface2"_s, c(n.surface2())},
                {u"surface3"_s, c(n.surface3())},
                {u"surface4"_s, c(n.surface4())},
                {u"surface5"_s, c(n.surface5())},
                {u"cardButtonBackground"_s, c(n.cardButtonBackground())},
                {u"cardButtonOnBackground"_s, c(n.cardButtonOnBackground())},
                {u"cardSlideColor"_s, c(n.cardSlideColor())},
                {u"foodGroupColor"_s, c(n.foodGroupColor())},
                {u"baseOnClickBackground"_s, c(n.baseOnClickBackground())},
                {u"imageClick"_s, c(n.imageClick())}};
  const auto tint = n.dialogSurfaceTintColor();
  // The key is inserted even without a tint, since a missing one would read as undefined in QML.
  m.insert(u"dialogSurfaceTintColor"_s, tint ? c(*tint) : QVariant::fromValue(QColor(Qt::transparent)));
  return m;
}

// Looks for a parameterised colour first, then for a plain one in the styles map, so plain names
// work here too and ignore arg. An unknown name logs a warning and gives an invalid colour. The
// unnamed int is not used in the body: it lets a binding pass the revision and so depend on it.
QColor ThemeState::styleColor(const QString& name, const QVariant& arg, int) const {
  const NamedStyles n(scheme());
  const bool flag = arg.toBool();
  // The table is built once, at the first call, so its functions take the NamedStyles as a
  // parameter. Capturing the local one would leave them with the scheme of that first call.
  static const std::map<QString, std::function<QRgb(const NamedStyles&, const QVariant&, bool)>> kTable{
      {u"buyTodoButtonIcon"_s, [](const NamedStyles& s, const QVariant&, bool f) { return s.buyTodoButtonIcon(f); }},
      {u"buyTodoButtonBackground"_s,
       [](const NamedStyles& s, const QVariant&, bool f) { return s.buyTodoButtonBackground(f); }},
      {u"sonTagIcon"_s, [](const NamedStyles& s, const QVariant&, bool f) { return s.sonTagIcon(f); }},
      {u"sonTagBackground"_s, [](const NamedStyles& s, const QVariant&, bool f) { return s.sonTagBackground(f); }},
      {u"inventoryBackground"_s,
       [](const NamedStyles& s, const QVariant& a, bool) { return s.inventoryBackground(inventoryOf(a)); }},
      {u"planHistoryCardColor"_s,
       [](const NamedStyles& s, const QVariant&, bool f) { return s.planHistoryCardColor(f); }},
      {u"planHistoryCardTextColor"_s,
       [](const NamedStyles& s, const QVariant&, bool f) { return s.planHistoryCardTextColor(f); }},
  };
  const auto it = kTable.find(name);
  if (it != kTable.end()) return QColor::fromRgba(it->second(n, arg, flag));
  const QVariant plain = styles().value(name);
  if (plain.isValid()) return plain.value<QColor>();
  qWarning("Theme.styleColor: no colour named %s", qUtf8Printable(name));
  return {};
}

// Holds the button styles that need no argument, under the names button() falls back to. A style
// added here is found by both Theme.buttons and Theme.button().
QVariantMap ThemeState::makeButtons() const {
  const NamedStyles n(scheme());
  const auto b = [](ButtonStyle s) { return QVariant::fromValue(QmlButtonStyle(std::move(s))); };
  return {{u"schemeActivityButtonStyle"_s, b(n.schemeActivityButtonStyle())},
          {u"activityBigButtonStyle"_s, b(n.activityBigButtonStyle())},
          {u"activityCancelBigButtonStyle"_s, b(n.activityCancelBigButtonStyle())},
          {u"activityCancelMiniBigButtonStyle"_s, b(n.activityCancelMiniBigButtonStyle())},
          {u"outlineButtonStyle"_s, b(n.outlineButtonStyle())},
          {u"normalButtonStyle"_s, b(n.normalButtonStyle())},
          {u"smallButtonStyle"_s, b(n.smallButtonStyle())},
          {u"schemeMiniButtonStyle"_s, b(n.schemeMiniButtonStyle())},
          {u"iconButtonStyle"_s, b(n.iconButtonStyle())},
          {u"iconButtonHeight24Style"_s, b(n.iconButtonHeight24Style())},
          {u"activityButtonStyle"_s, b(n.activityButtonStyle())},
          {u"activityTextButtonStyle"_s, b(n.activityTextButtonStyle())},
          {u"cardButtonStyle"_s, b(n.cardButtonStyle())},
          {u"normalElevatedButtonStyle"_s, b(n.normalElevatedButtonStyle())},
          {u"normalElevatedButtonStyleBig"_s, b(n.normalElevatedButtonStyleBig())},
          {u"baseClickButtonStyle"_s, b(n.baseClickButtonStyle())},
          {u"delTextButtonStyle"_s, b(n.delTextButtonStyle())},
          {u"delTextButtonStyleAndBackground"_s, b(n.delTextButtonStyleAndBackground())},
          {u"miniButtonStyle"_s, b(n.miniButtonStyle())},
          {u"miniButtonNoPaddingStyle"_s, b(n.miniButtonNoPaddingStyle())},
          {u"miniButtonShrinkWrapStyle"_s, b(n.miniButtonShrinkWrapStyle())},
          {u"editAddFoodButtonStyle"_s, b(n.editAddFoodButtonStyle())},
          {u"selectTagOutlinedButtonStyle"_s, b(n.selectTagOutlinedButtonStyle())},
          {u"noSelectTagOutlinedButtonStyle"_s, b(n.noSelectTagOutlinedButtonStyle())},
          {u"selectPaddingTagOutlinedButtonStyle"_s, b(n.selectPaddingTagOutlinedButtonStyle())},
          {u"noSelectPaddingTagOutlinedButtonStyle"_s, b(n.noSelectPaddingTagOutlinedButtonStyle())}};
}

QmlButtonStyle ThemeState::button(const QString& name, const QVariant& arg, bool flag, int) const {
  const NamedStyles n(scheme());
  const bool on = arg.toBool();
  if (name == u"customTagOutlinedButtonStyle"_s) return QmlButtonStyle(n.customTagOutlinedButtonStyle(on, flag));
  if (name == u"customTagButtonStyleMax"_s) return QmlButtonStyle(n.customTagButtonStyleMax(on));
  if (name == u"customTagButtonStyleMax1"_s) return QmlButtonStyle(n.customTagButtonStyleMax1(on));
  if (name == u"customButTodoButtonStyle"_s) return QmlButtonStyle(n.customButTodoButtonStyle(on));
  if (name == u"inventoryButtonStyle"_s) return QmlButtonStyle(n.inventoryButtonStyle(inventoryOf(arg)));
  const QVariant plain = buttons().value(name);
  if (!plain.isValid()) qWarning("Theme.button: no button style named %s", qUtf8Printable(name));
  return plain.value<QmlButtonStyle>();
}

// Multiplies the sizes by the text scale once, when the map is made: a size of 16 at scale 1.5 is
// stored as 24. QML should use the result as it is, since scaling it again would count the scale
// twice.
QVariantMap ThemeState::makeText() const {
  const double f = textScale();
  const auto s = [f](const TypeScale::Style& st) { return QVariant(st.size * f); };
  namespace T = TypeScale;
  return {{u"displayLarge"_s, s(T::displayLarge)},     {u"displayMedium"_s, s(T::displayMedium)},
          {u"displaySmall"_s, s(T::displaySmall)},     {u"headlineLarge"_s, s(T::headlineLarge)},
          {u"headlineMedium"_s, s(T::headlineMedium)}, {u"headlineSmall"_s, s(T::headlineSmall)},
          {u"titleLarge"_s, s(T::titleLarge)},         {u"titleMedium"_s, s(T::titleMedium)},
          {u"titleSmall"_s, s(T::titleSmall)},         {u"bodyLarge"_s, s(T::bodyLarge)},
          {u"bodyMedium"_s, s(T::bodyMedium)},         {u"bodySmall"_s, s(T::bodySmall)},
          {u"labelLarge"_s, s(T::labelLarge)},         {u"labelMedium"_s, s(T::labelMedium)},
          {u"labelSmall"_s, s(T::labelSmall)}};
}

QVariantMap ThemeState::makeIcon() const {
  QVariantMap m;
  // The keys are "size" plus the unscaled number, so size24 keeps its name at every scale while
  // its value follows. A number not listed has no key and reads as undefined in QML.
  for (int n : {8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 28})
    m.insert(u"size"_s + QString::number(n), BaseTheme::iconSize(n, textScale()));
  m.insert(u"symbol"_s, AppTheme::symbolIconSize(std::nullopt, textScale()));
  return m;
}

bool ThemeState::isBigScreenModel(qreal w) const { return AppTheme::isBigScreenModel(w); }
bool ThemeState::isBigScreenModelC800(qreal w) const { return AppTheme::isBigScreenModelC800(w); }
qreal ThemeState::miniRecipeImageSize(qreal w) const { return AppTheme::miniRecipeImageSize(w); }
qreal ThemeState::bottomAppBarHeight(qreal inset) const { return BaseTheme::bottomAppBarHeight(inset); }
qreal ThemeState::baseMaxContentWidth(qreal w) const { return BaseTheme::baseMaxContentWidth(w); }
qreal ThemeState::navigationRailWidthSum(qreal leftInset, qreal mediaWidth) const {
  return AppTheme::navigationRailWidthSum(leftInset, mediaWidth);
}
qreal ThemeState::symbolIconSize(qreal size) const {
  // A negative size becomes nullopt, while 0 is passed on as a real size. The scale is read in
  // C++, where a QML binding does not see it, so a binding that must follow the scale has to read
  // Theme.textScale as well.
  return AppTheme::symbolIconSize(size < 0 ? std::nullopt : std::optional<double>(size), textScale());
}
QVariantMap ThemeState::colorSwatch(const QColor& colour) const {
  // Uses isDark() of this object, not the model's, so the swatch matches the brightness being
  // previewed.
  const ColorSwatch s = ColorSwatch::of(colour.rgba(), isDark());
  return {{u"color"_s, QColor::fromRgba(s.color)}, {u"shade500"_s, QColor::fromRgba(s.shade500)}};
}
