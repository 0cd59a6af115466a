/*
 * Shows stored settings as properties of a page. The getters read the store through the ports on
 * each call and keep no copy. A setter first compares with its getter, then writes, tells whatever
 * depends on the value, and emits valuesChanged, the one signal the value properties share.
 * Without ports the getters give fallbacks and the setters do nothing. The shopping-list choice is
 * stored by a task that is waited for, so its signal comes later.
 */
#include "pager/my/set_pager_logic.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/theme/theme_model.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "app/ui/tag_look.h"

using namespace Qt::StringLiterals;

SetPagerLogic::SetPagerLogic(QObject* parent) : QObject(parent) {
  // The values are read from the stores the inputs bring.
  connect(this, &SetPagerLogic::inputsChanged, this, &SetPagerLogic::valuesChanged);
}

int SetPagerLogic::appearance() const { return m_ports ? int(m_ports->settings().customAppearance()) : 0; }

void SetPagerLogic::setAppearance(int mode) {
  // Modes outside 0 to 2 are ignored, not clamped, which keeps the cast below within the three
  // known modes.
  if (!m_ports || mode < 0 || mode > 2 || mode == appearance()) return;
  m_ports->settings().setCustomAppearance(static_cast<AppThemeMode>(mode));
  // Comes after the write, so a rebuild that reads the store finds the new mode.
  rebuildTheme();
  Q_EMIT valuesChanged();
}

QColor SetPagerLogic::themeColor() const {
  // The stored number is taken as 32-bit ARGB with its alpha kept. Without ports the colour is
  // invalid.
  return m_ports ? QColor::fromRgba(static_cast<QRgb>(m_ports->settings().themeColor())) : QColor();
}

// Falls back to true without ports, unlike the other switches here, which fall back to false.
bool SetPagerLogic::systemTextScale() const { return !m_ports || m_ports->settings().isSystemTextScaleFactor(); }

void SetPagerLogic::setSystemTextScale(bool on) {
  if (!m_ports || on == systemTextScale()) return;
  m_ports->settings().setIsSystemTextScaleFactor(on);
  rebuildTheme();
  Q_EMIT valuesChanged();
}

int SetPagerLogic::textScaleIndex() const {
  const qint64 index = m_ports ? m_ports->settings().textScaleFactorIndex() : 4;
  // A stored index outside 1 to 7 reads as 4, so 0 and 9 both give 4. The range is tested on the
  // 64-bit value, before narrowing could wrap a large number into it.
  return index >= 1 && index <= 7 ? int(index) : 4;
}

void SetPagerLogic::setTextScaleIndex(int index) {
  // Here an outside value moves to the nearest end: 0 becomes 1 and 12 becomes 7.
  index = std::clamp(index, 1, 7);
  if (!m_ports || index == textScaleIndex()) return;
  m_ports->settings().setTextScaleFactorIndex(index);
  rebuildTheme();
  Q_EMIT valuesChanged();
}

// Makes the getter and setter of a switch that needs nothing beyond the write and the signal.
// Switches that must also rebuild the theme or update the tag views are written out by hand.
#define SL_SETTING(getter, setter, read, write)           \
  bool SetPagerLogic::getter() const { return m_ports && m_ports->settings().read(); } \
  void SetPagerLogic::setter(bool on) {                    \
    if (!m_ports || on == getter()) return;                \
    m_ports->settings().write(on);                         \
    Q_EMIT valuesChanged();                                \
  }
SL_SETTING(foodTextMode, setFoodTextMode, isFoodDefOpenTextMod, setIsFoodDefOpenTextMod)
SL_SETTING(foodSingleColumn, setFoodSingleColumn, isFoodSingleColumn, setIsFoodSingleColumn)
SL_SETTING(stepTextMode, setStepTextMode, isStepDefOpenTextMod, setIsStepDefOpenTextMod)
SL_SETTING(autoSync, setAutoSync, spIsAutoSync, setIsAutoSync)
#undef SL_SETTING

bool SetPagerLogic::tagRecipeCount() const { return m_ports && m_ports->settings().isShowTagRecipeCount(); }

void SetPagerLogic::setTagRecipeCount(bool on) {
  if (!m_ports || on == tagRecipeCount()) return;
  m_ports->settings().setIsShowTagRecipeCount(on);
  if (m_tagLook) m_tagLook->reread();
  Q_EMIT valuesChanged();
}

bool SetPagerLogic::tagGroupSingle() const { return m_ports && m_ports->settings().isTagGroupSingle(); }

void SetPagerLogic::setTagGroupSingle(bool on) {
  if (!m_ports || on == tagGroupSingle()) return;
  // The write must come before the two calls below, or views that read the setting again would
  // pick up the old value.
  m_ports->settings().setIsTagGroupSingle(on);
  if (m_tags) m_tags->refreshTagList();
  if (m_tagLook) m_tagLook->reread();
  Q_EMIT valuesChanged();
}

int SetPagerLogic::todoDelType() const {
  // Only a stored none reads as 1; another value, or no ports, reads as 0.
  return m_ports && m_ports->userSettings().todoDelAddInventoryType() == TodoDelAddInventoryType::none ? 1 : 0;
}

void SetPagerLogic::setTodoDelType(int type) {
  if (!m_ports || type == todoDelType()) return;
  // The page may close while the value is being stored, so the task holds a guarded pointer and
  // tests it again before the signal. The type is mapped before the task starts: 1 gives none, any
  // other number gives mach.
  runDetached([](QPointer<SetPagerLogic> self, TodoDelAddInventoryType value) -> QCoro::Task<void> {
    if (!self || !self->m_ports) co_return;
    auto store = self->m_ports->userSettings().setTodoDelAddInventoryType(value);
    co_await std::move(store);
    if (self) Q_EMIT self->valuesChanged();
  }(this, type == 1 ? TodoDelAddInventoryType::none : TodoDelAddInventoryType::mach));
}

void SetPagerLogic::rebuildTheme() {
  if (m_refresh) m_refresh->refresh(QString::fromLatin1(ThemeModel::kRefreshId));
}

void SetPagerLogic::recordViewed() {
  if (m_telemetry) m_telemetry->screenViewed(u"settings"_s);
}

void SetPagerLogic::openThemeColor() {
  // Sent even without a main logic; the page is then asked to close and no jump follows.
  Q_EMIT closeRequested();
  if (m_mainLogic) m_mainLogic->jumpEditThemeModule();
}

void SetPagerLogic::openPlanRecipeSize() {
  Q_EMIT closeRequested();
  if (m_mainLogic) m_mainLogic->jumpEditMarkPlanRecipeSize();
}

void SetPagerLogic::openLanguage() {
  if (m_ports) m_ports->navigator().openPage(AppPage::modulePage(u"pager/language/LanguagePage.qml"_s));
}

void SetPagerLogic::openHomeCards() {
  if (!m_ports) return;
  // Without the home page's card logic (home never shown yet) the page makes its own.
  QObject* cards = m_mainLogic ? m_mainLogic->homeCardLogic() : nullptr;
  // Without cards the map stays empty instead of holding a null cardLogic, so the page receives no
  // such property at all.
  m_ports->navigator().open(u"/set_home_card"_s,
                            cards ? QVariantMap{{u"cardLogic"_s, QVariant::fromValue(cards)}} : QVariantMap());
}

void SetPagerLogic::openGuide(const QString& docType) {
  if (m_ports) AppPage::openAppDoc(m_ports->navigator(), docType);
}
