#pragma once

#include "controller/inventory_controller.h"
#include "view/popup/inventory_item_handle.h"

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QPointer>

// The group picker: the pantry's groups as chips, which one is current, and the typed answer
// it closes with.
class InventoryGroupPickLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY changed REQUIRED)
  // The current group ("" with hasGroup false: none).
  Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY changed)
  Q_PROPERTY(bool hasGroup READ hasGroup WRITE setHasGroup NOTIFY changed)
  Q_PROPERTY(bool markCurrent READ markCurrent WRITE setMarkCurrent NOTIFY changed)
  Q_PROPERTY(QStringList groups READ groups NOTIFY changed)
  Q_PROPERTY(int loadState READ loadState NOTIFY changed)
public:
  using QObject::QObject;
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] const QString& group() const { return m_group; }
  void setGroup(const QString& group);
  [[nodiscard]] bool hasGroup() const { return m_hasGroup; }
  void setHasGroup(bool has);
  [[nodiscard]] bool markCurrent() const { return m_markCurrent; }
  void setMarkCurrent(bool mark);
  [[nodiscard]] QStringList groups() const;
  [[nodiscard]] int loadState() const { return m_pantry ? int(m_pantry->pagerState()) : 0; }

  [[nodiscard]] Q_INVOKABLE bool isSelected(const QString& name) const;
  // The answers: a group by name, or no group ("清除").
  [[nodiscard]] Q_INVOKABLE QVariantMap chosen(const QString& name) const;
  [[nodiscard]] Q_INVOKABLE QVariantMap noGroup() const;
  Q_INVOKABLE void addDefaultGroups();

Q_SIGNALS:
  void changed();

private:
  QPointer<InventoryController> m_pantry;
  QString m_group;
  bool m_hasGroup = false;
  bool m_markCurrent = false;
};

// The expiry picker: shelf life, start date and reminder of one item, changed in place. While
// the reminder was not chosen by hand it follows the shelf life.
class InventoryDatePickLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY changed REQUIRED)
  Q_PROPERTY(InventoryItemHandle* item READ item WRITE setItem NOTIFY changed REQUIRED)
  Q_PROPERTY(QString headLine READ headLine NOTIFY changed)
  Q_PROPERTY(QVariantList expChips READ expChips NOTIFY changed)
  Q_PROPERTY(QVariantList remindChips READ remindChips NOTIFY changed)
  Q_PROPERTY(QDate pickerDate READ pickerDate NOTIFY changed)
  Q_PROPERTY(QDate minDate READ minDate NOTIFY changed)
  Q_PROPERTY(QDate maxDate READ maxDate NOTIFY changed)
  Q_PROPERTY(int pickerKey READ pickerKey NOTIFY changed)
  // The month grid's marks as yyyymmdd: today, and the item's expiry day (0 without one).
  Q_PROPERTY(int todayStamp READ todayStamp NOTIFY changed)
  Q_PROPERTY(int chosenStamp READ chosenStamp NOTIFY changed)
  // The wheel: its first year and where it stands (year index, month 0–11, day 0–30).
  Q_PROPERTY(int firstYear READ firstYear NOTIFY changed)
  Q_PROPERTY(QList<int> wheelIndexes READ wheelIndexes NOTIFY changed)
public:
  static constexpr qint64 kMaxDays = 36500;
  static inline const QList<qint64> kExpPresets{3, 7, 14, 30, 90, 180, 365};
  static inline const QList<qint64> kRemindPresets{3, 7, 14, 30, 60};

  using QObject::QObject;
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] InventoryItemHandle* item() const { return m_handle; }
  void setItem(InventoryItemHandle* item);

  [[nodiscard]] QString headLine() const;
  // Chips {label, selected, custom}: the presets, then the custom chip.
  [[nodiscard]] QVariantList expChips() const;
  [[nodiscard]] QVariantList remindChips() const;
  [[nodiscard]] QDate pickerDate() const;
  [[nodiscard]] QDate minDate() const;
  [[nodiscard]] QDate maxDate() const;
  [[nodiscard]] int pickerKey() const { return m_pickerKey; }
  [[nodiscard]] int firstYear() const { return minDate().year(); }
  [[nodiscard]] QList<int> wheelIndexes() const;
  // A wheel position: the day is cut to the month's length, the date kept within the range.
  Q_INVOKABLE void chooseWheel(int yearIndex, int month, int day);

  Q_INVOKABLE void tapExpPreset(int days);
  // true: ask for a custom shelf life.
  Q_INVOKABLE bool tapCustomExp();
  Q_INVOKABLE void setCustomExp(int days);
  Q_INVOKABLE void tapRemindPreset(int days);
  // true: ask for a custom reminder.
  Q_INVOKABLE bool tapCustomRemind();
  Q_INVOKABLE void setCustomRemind(int days);
  // A date picked in the calendar or the wheel.
  Q_INVOKABLE void chooseDate(const QDate& date);
  // "清除": no shelf life, no reminder, the reminder automatic again.
  Q_INVOKABLE void clearAll();
  // The check of the custom-value dialogs: "" accepts.
  [[nodiscard]] Q_INVOKABLE static QString checkDays(const QString& text);

  // The automatic reminder for a shelf life: the pantry's most frequent reminder for it, else
  // the ladder.
  static qint64 autoRemindDay(const InventoryController* pantry, qint64 expDay);

Q_SIGNALS:
  void changed();

private:
  void autoUpdateRemind();
  void updateSelectedDate();
  [[nodiscard]] bool customExp() const;
  [[nodiscard]] bool customRemind() const;
  [[nodiscard]] static QDate today();
  [[nodiscard]] static int todayStamp() { return stampOf(today()); }
  [[nodiscard]] int chosenStamp() const;
  [[nodiscard]] static int stampOf(const QDate& date) {
    return date.isValid() ? date.year() * 10000 + date.month() * 100 + date.day() : 0;
  }

  QPointer<InventoryController> m_pantry;
  QPointer<InventoryItemHandle> m_handle;
  InventoryItem m_item;
  std::optional<qint64> m_rememberedExp;
  std::optional<qint64> m_rememberedRemind;
  int m_pickerKey = 0;
};
