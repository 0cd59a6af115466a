/*
 * Turns typed numbers into a recipe's scaling factor or a portion count, and passes the answer up
 * through sheets that can lie on top of each other. The pure helpers parse, format and encode; the
 * logic objects hold what is typed and the error; the coroutines at the end own those objects
 * while a sheet is open and await its result. A picked line travels the longest way: the
 * new-amount sheet yields a number, which closes the pick sheet as a result map, and the same map
 * then closes the factor sheet. Results cross the kit as variants, so a dismissal must decode to
 * none.
 */
#include "adjust_food_dialog.h"
#include "view/kit/dialog_result.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/number_util.h"
#include "combined_weight/proportion_info.h"
#include "view/kit/dialog_kit.h"

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace adjust_food {

// The comma is only narrowed, not turned into a point, so the text keeps the decimal sign the user
// chose; parsing deals with it later.
QString normalizeFactorText(QString text) {
  text.replace(u'。', u'.');
  text.replace(u'，', u',');
  return text;
}

// Rounds to one decimal before choosing the format: 1.25 becomes 13 tenths and shows "1.3", while
// 1.96 becomes 20 tenths and shows "2", not "2.0". An absent, infinite or NaN factor leaves the
// field empty.
QString factorFieldText(std::optional<double> factor) {
  if (!factor || !std::isfinite(*factor)) return {};
  const double rounded = std::round(*factor * 10) / 10;
  if (rounded == std::round(rounded)) return QString::number(qint64(std::round(rounded)));
  return QString::number(rounded, 'f', 1);
}

std::optional<double> readPositive(const QString& text) {
  const std::optional<double> n = NumberUtil::doubleTryParse(text);
  // Written as a negated comparison so that NaN, which fails every comparison, is refused along
  // with 0 and negatives.
  if (!n || !(*n > 0)) return std::nullopt;
  return n;
}

// With a written count of 200 and 300 typed, the factor is 300 / 200 = 1.5.
std::optional<double> newAmountFactor(const std::optional<QString>& proportion, const QString& typed) {
  const std::optional<double> n = readPositive(typed);
  if (!n) return std::nullopt;
  const ProportionInfo written = ProportionInfo::decode(proportion.value_or(QString()));
  if (!written.count) return std::nullopt;
  // A count of 0 cannot be divided by, so 300 typed over 0 gives the factor 300.
  return *written.count == 0 ? *n : *n / *written.count;
}

QString pickFactorText(double factor) { return u"×"_s + NumberUtil::doubleToShowText2(factor); }

QVariantMap toResult(const JustRecipeFoodInfo& info) {
  // The activity goes in as an int and the text key is left out when there is no text; fromResult
  // relies on both.
  QVariantMap map{{u"activity"_s, int(info.activity)}};
  if (info.peopleText) map.insert(u"text"_s, *info.peopleText);
  return map;
}

// A null variant from a dismissed sheet is not a map and so ends as none.
std::optional<JustRecipeFoodInfo> fromResult(const QVariant& result) {
  const QVariant value = dialog_result::plain(result);
  if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = value.toMap();
  bool ok = false;
  const int activity = map.value(u"activity"_s).toInt(&ok);
  // A missing or non-numeric activity leaves ok false. The range is tested before the cast, so a
  // value added to the enum outside clear..val would be refused here.
  if (!ok || activity < int(AdjustFoodActivity::clear) || activity > int(AdjustFoodActivity::val)) return std::nullopt;
  JustRecipeFoodInfo info{AdjustFoodActivity(activity), std::nullopt};
  // Clear drops any text it came with; the other activities get an empty string when the key is
  // missing.
  if (info.activity != AdjustFoodActivity::clear) info.peopleText = map.value(u"text"_s).toString();
  return info;
}

}  // namespace adjust_food

namespace {
// The error of a field that must hold a number above 0.
QString positiveError(const QString& text) {
  // Meant for text readPositive has already refused: if it still parses as a number, the number
  // can only be one that is not above 0.
  return NumberUtil::doubleTryParse(text) ? qtTrId("数量必须大于0") : qtTrId("输入内容不是数字");
}

// Closes the route on top (the sheet that was under a closed one) with the result.
void closeTop(DialogKit* kit, const QVariant& result) {
  // The top route is looked up at the moment of the call, so callers must wait until the sheet
  // above has closed, or the wrong one would get the result.
  if (DialogHost* host = kit ? kit->dialogHost() : nullptr) host->remove(host->topRouteId(), result);
}
}  // namespace

// ---------------------------------------------------------------- factor sheet

AdJustFoodCoefficientLogic::AdJustFoodCoefficientLogic(std::optional<double> factor, bool multiply,
                                                       QList<FoodInfo> lines, DialogKit* kit, QObject* parent)
    : QObject(parent),
      m_factor(factor),
      m_lines(std::move(lines)),
      m_pickList(FoodInfo::getListByHaveCount(m_lines)),
      m_kit(kit),
      m_text(adjust_food::factorFieldText(factor)),
      m_operation(multiply ? 0 : 1) {}

void AdJustFoodCoefficientLogic::setText(const QString& text) {
  const QString normalized = adjust_food::normalizeFactorText(text);
  // While an error shows, even unchanged text passes, so that the error is cleared.
  if (normalized == m_text && m_error.isEmpty()) return;
  m_text = normalized;
  m_error.clear();
  Q_EMIT changed();
}

void AdJustFoodCoefficientLogic::setOperation(int operation) {
  // Anything but 1 counts as multiply, which leaves confirm with two cases.
  const int op = operation == 1 ? 1 : 0;
  if (op == m_operation) return;
  m_operation = op;
  Q_EMIT changed();
}

void AdJustFoodCoefficientLogic::setIsDefault(bool on) {
  if (on == m_isDefault) return;
  m_isDefault = on;
  Q_EMIT changed();
}

// Headings stay in as rows of their own, so a row's position here is the index pickLine expects.
QVariantList AdJustFoodCoefficientLogic::pickLines() const {
  QVariantList rows;
  for (const FoodInfo& f : m_pickList)
    rows << QVariantMap{{u"name"_s, f.name.value_or(QString())},
                        {u"amount"_s, f.proportion.value_or(QString())},
                        {u"isGroup"_s, f.isGroup}};
  return rows;
}

QVariant AdJustFoodCoefficientLogic::confirm() {
  if (!adjust_food::readPositive(m_text)) {
    m_error = positiveError(m_text);
    Q_EMIT changed();
    return {};
  }
  // The default switch changes only the activity; the text is built the same way. Divide with
  // "1,5" typed gives "÷1,5".
  const AdjustFoodActivity activity = m_isDefault ? AdjustFoodActivity::def : AdjustFoodActivity::val;
  // The text as typed, so a decimal comma stays a comma.
  return adjust_food::toResult({activity, (m_operation == 1 ? u"÷"_s : u"×"_s) + m_text});
}

QVariant AdJustFoodCoefficientLogic::reset() const {
  return adjust_food::toResult({AdjustFoodActivity::clear, std::nullopt});
}

void AdJustFoodCoefficientLogic::openPick() {
  if (m_kit && showPick()) runDetached(runPick());
}

QCoro::Task<void> AdJustFoodCoefficientLogic::runPick() {
  // A local guarded pointer, because this object may be gone once the wait ends; after the
  // co_await only locals are used.
  QPointer<DialogKit> kit = m_kit;
  const int route = kit->showCupBottomHeadSheet(AppPage::modulePage(u"view/popup/SelectFoodMulPeople.qml"_s),
                                                AppPage::modulePage(u"view/popup/SelectFoodMulPeopleHead.qml"_s),
                                                {{u"logic"_s, QVariant::fromValue<QObject*>(this)}});
  auto closed = kit->waitForRoute(route);
  const QVariant result = co_await std::move(closed);
  // A completed pick closes the factor sheet, now on top again, with the same result.
  if (kit && adjust_food::fromResult(result)) closeTop(kit, result);
}

void AdJustFoodCoefficientLogic::pickLine(int index) {
  // Headings share the list with the lines but have no amount to change, so a tap on one is
  // ignored.
  if (!m_kit || index < 0 || index >= m_pickList.size() || m_pickList[index].isGroup) return;
  runDetached(runPickLine(m_pickList[index]));
}

// The line is taken by value, so the coroutine keeps its own copy across the wait.
QCoro::Task<void> AdJustFoodCoefficientLogic::runPickLine(FoodInfo line) {
  QPointer<DialogKit> kit = m_kit;
  // The sheet gets a bare pointer; the coroutine frame owns the logic and keeps it alive until the
  // result is in.
  auto logic = std::make_unique<AdjustFoodPopupLogic>(std::move(line));
  auto shown = kit->showCupBottomSheetTask(AppPage::modulePage(u"view/popup/AdjustFoodPopup.qml"_s),
                                           {{u"logic"_s, QVariant::fromValue<QObject*>(logic.get())}});
  const QVariant typed = co_await std::move(shown);
  const std::optional<double> factor = dialog_result::number(typed);
  // Nothing typed: the pick sheet stays for another line.
  if (!kit || !factor) co_return;
  // The pick sheet is on top again here. Closing it wakes runPick, which passes the map on. The
  // result is a plain multiplication whatever the factor sheet's operation and default switches
  // say.
  closeTop(kit, adjust_food::toResult({AdjustFoodActivity::val, adjust_food::pickFactorText(*factor)}));
}

// ---------------------------------------------------------------- new-amount sheet

AdjustFoodPopupLogic::AdjustFoodPopupLogic(FoodInfo line, QObject* parent)
    : QObject(parent),
      m_line(std::move(line)),
      m_unit(ProportionInfo::decode(m_line.proportion.value_or(QString())).unit.value_or(QString())) {}

void AdjustFoodPopupLogic::setText(const QString& text) {
  m_text = text;
  // An empty field is not marked as an error, though done still gives null for it.
  const QString error = text.isEmpty() || adjust_food::readPositive(text) ? QString() : qtTrId("只支持数字");
  if (error == m_error) return;
  m_error = error;
  Q_EMIT changed();
}

// Computed afresh from the text; null also when the line's written amount has no number, and
// runPickLine then leaves the pick sheet open.
QVariant AdjustFoodPopupLogic::done() const {
  const std::optional<double> factor = adjust_food::newAmountFactor(m_line.proportion, m_text);
  return factor ? QVariant(*factor) : QVariant();
}

// ---------------------------------------------------------------- portion dialog

void AdJustPlanWeightLogic::setText(const QString& text) {
  if (text == m_text && m_error.isEmpty()) return;
  m_text = text;
  m_error.clear();
  Q_EMIT changed();
}

QVariant AdJustPlanWeightLogic::confirm() {
  const std::optional<double> portions = adjust_food::readPositive(m_text);
  if (!portions) {
    m_error = positiveError(m_text);
    Q_EMIT changed();
    return {};
  }
  // A bare number rather than a result map, which is why showAdJustPlanWeight reads it with
  // dialog_result::number.
  return *portions;
}

// ---------------------------------------------------------------- openers

QCoro::Task<std::optional<JustRecipeFoodInfo>> showAdJustFoodCoefficient(QPointer<DialogKit> kit,
                                                                         std::optional<double> factor, bool multiply,
                                                                         QList<FoodInfo> lines) {
  if (!kit) co_return std::nullopt;
  // Owned by this frame until the sheet has answered, since the sheet itself holds only a raw
  // pointer.
  auto logic = std::make_unique<AdJustFoodCoefficientLogic>(factor, multiply, std::move(lines), kit.data());
  auto shown = kit->showCupBottomSheetTask(AppPage::modulePage(u"view/popup/AdJustFoodCoefficient.qml"_s),
                                           {{u"logic"_s, QVariant::fromValue<QObject*>(logic.get())}});
  const QVariant result = co_await std::move(shown);
  co_return adjust_food::fromResult(result);
}

QCoro::Task<std::optional<double>> showAdJustPlanWeight(QPointer<DialogKit> kit) {
  if (!kit) co_return std::nullopt;
  auto logic = std::make_unique<AdJustPlanWeightLogic>();
  const int route = kit->showMyDialogWidget(AppPage::modulePage(u"view/popup/AdJustPlanWeight.qml"_s),
                                            {{u"logic"_s, QVariant::fromValue<QObject*>(logic.get())}}, true, false);
  auto closed = kit->waitForRoute(route);
  const QVariant result = co_await std::move(closed);
  co_return dialog_result::number(result);
}
