#pragma once

#include "data/info/food_info.h"
#include "data/info/just_recipe_food_info.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>

class DialogKit;

// The number rules of the factor sheet, the new-amount sheet and the portion dialog.
namespace adjust_food {
// Full-width "。" and "，" typed on a Chinese keyboard become "." and ",".
QString normalizeFactorText(QString text);
// A factor as its field shows it: one decimal, the integer when that decimal is 0.
QString factorFieldText(std::optional<double> factor);
// A finite number above 0 ("," read as "."), or none: a factor or portions of 0 would wipe
// every amount.
std::optional<double> readPositive(const QString& text);
// The factor that turns the line's written amount into the typed one: typed / count, or
// typed itself when the count is 0; none when either has no number or the typed one is not
// above 0.
std::optional<double> newAmountFactor(const std::optional<QString>& proportion, const QString& typed);
// "×" and the factor with two decimals (the integer when they are both 0).
QString pickFactorText(double factor);

// The sheets hand their result back through the kit as a map {activity, text}.
QVariantMap toResult(const JustRecipeFoodInfo& info);
std::optional<JustRecipeFoodInfo> fromResult(const QVariant& result);
}  // namespace adjust_food

// The factor sheet "所有食材用量": the × | ÷ switch, the factor field, "设为默认用量", reset,
// and the pick of one line whose new amount gives the factor.
class AdJustFoodCoefficientLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showAdJustFoodCoefficient")
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(int operation READ operation WRITE setOperation NOTIFY changed)
  Q_PROPERTY(bool isDefault READ isDefault WRITE setIsDefault NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(bool showReset READ showReset CONSTANT)
  Q_PROPERTY(bool showPick READ showPick CONSTANT)
  Q_PROPERTY(QVariantList pickLines READ pickLines CONSTANT)
public:
  AdJustFoodCoefficientLogic(std::optional<double> factor, bool multiply, QList<FoodInfo> lines,
                             DialogKit* kit = nullptr, QObject* parent = nullptr);

  [[nodiscard]] const QString& text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] int operation() const { return m_operation; }
  void setOperation(int operation);
  [[nodiscard]] bool isDefault() const { return m_isDefault; }
  void setIsDefault(bool on);
  [[nodiscard]] const QString& errorText() const { return m_error; }
  [[nodiscard]] bool showReset() const { return m_factor.has_value(); }
  [[nodiscard]] bool showPick() const { return !FoodInfo::isListCountNull(m_lines); }
  // The lines with a number in their amount, with their headings: {name, amount, isGroup}.
  [[nodiscard]] QVariantList pickLines() const;

  // "确定": the result map, or null with the error shown.
  Q_INVOKABLE QVariant confirm();
  // "重置": drops the recipe's factor.
  Q_INVOKABLE QVariant reset() const;
  // "🥕": the pick sheet over this one; a completed pick closes both with its result.
  Q_INVOKABLE void openPick();
  // A line of the pick sheet: its new-amount sheet.
  Q_INVOKABLE void pickLine(int index);

Q_SIGNALS:
  void changed();

private:
  QCoro::Task<void> runPick();
  QCoro::Task<void> runPickLine(FoodInfo line);

  std::optional<double> m_factor;
  QList<FoodInfo> m_lines;
  QList<FoodInfo> m_pickList;
  QPointer<DialogKit> m_kit;
  QString m_text;
  int m_operation = 0;
  bool m_isDefault = false;
  QString m_error;
};

// The new-amount sheet of one picked line: its amount as written, the new amount and its unit.
class AdjustFoodPopupLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the factor sheet's pick")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString amount READ amount CONSTANT)
  Q_PROPERTY(QString unit READ unit CONSTANT)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
  explicit AdjustFoodPopupLogic(FoodInfo line, QObject* parent = nullptr);

  [[nodiscard]] QString name() const { return m_line.name.value_or(QString()); }
  [[nodiscard]] QString amount() const { return m_line.proportion.value_or(QString()); }
  [[nodiscard]] QString unit() const { return m_unit; }
  [[nodiscard]] const QString& text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] const QString& errorText() const { return m_error; }
  // "修改": the factor as a number, or null.
  Q_INVOKABLE QVariant done() const;

Q_SIGNALS:
  void changed();

private:
  FoodInfo m_line;
  QString m_unit;
  QString m_text;
  QString m_error;
};

// The portion dialog "输入份量".
class AdJustPlanWeightLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showAdJustPlanWeight")
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
  using QObject::QObject;
  [[nodiscard]] const QString& text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] const QString& errorText() const { return m_error; }
  // "确定": the portions, or null with the error shown.
  Q_INVOKABLE QVariant confirm();

Q_SIGNALS:
  void changed();

private:
  QString m_text;
  QString m_error;
};

// The factor sheet over the recipe's lines; none when closed any other way than with a result.
QCoro::Task<std::optional<JustRecipeFoodInfo>> showAdJustFoodCoefficient(QPointer<DialogKit> kit,
                                                                         std::optional<double> factor, bool multiply,
                                                                         QList<FoodInfo> lines);
// The portions typed, none on "取消" or any other dismissal.
QCoro::Task<std::optional<double>> showAdJustPlanWeight(QPointer<DialogKit> kit);
