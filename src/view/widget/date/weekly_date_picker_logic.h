#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariantList>

class WeeklyDatePickerLogic;

// Lets a strip's owner jump back to today; does nothing while no strip is attached.
class WeeklyDatePickerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
public:
  using QObject::QObject;
  Q_INVOKABLE void jumpToToday();
  [[nodiscard]] WeeklyDatePickerLogic* attached() const { return m_strip; }

private:
  friend class WeeklyDatePickerLogic;
  QPointer<WeeklyDatePickerLogic> m_strip;
};

// The weekly date strip's state: the anchor day taken once at creation, the opening page that
// holds the selected day, and the days of each page.
class WeeklyDatePickerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QDate selectedDay READ selectedDay WRITE setSelectedDay NOTIFY selectedDayChanged)
  Q_PROPERTY(QString selectedIso READ selectedIso WRITE selectIso NOTIFY selectedDayChanged)
  Q_PROPERTY(WeeklyDatePickerController* controller READ controller WRITE setController NOTIFY controllerChanged)
  Q_PROPERTY(QDate anchorDay READ anchorDay CONSTANT)
  Q_PROPERTY(int initialPage READ initialPage CONSTANT)
  Q_PROPERTY(int todayPage READ todayPage CONSTANT)
public:
  explicit WeeklyDatePickerLogic(QObject* parent = nullptr);
  ~WeeklyDatePickerLogic() override;

  [[nodiscard]] QDate selectedDay() const { return m_selected; }
  void setSelectedDay(const QDate& day);
  [[nodiscard]] QString selectedIso() const { return m_selected.toString(Qt::ISODate); }
  [[nodiscard]] WeeklyDatePickerController* controller() const { return m_controller; }
  void setController(WeeklyDatePickerController* controller);
  [[nodiscard]] QDate anchorDay() const { return m_anchor; }
  // Fixed by the selected day known when the strip first asks.
  [[nodiscard]] int initialPage() const;
  [[nodiscard]] int todayPage() const;

  // The 14 days of a page, Monday first: {iso, dayNumber, isToday, isSelected}. Dates cross
  // to QML as ISO text, so no time zone can move them.
  Q_INVOKABLE QVariantList daysOf(int page) const;
  // A cell was tapped.
  Q_INVOKABLE void tap(const QString& iso);
  Q_INVOKABLE void selectIso(const QString& iso);
  Q_INVOKABLE bool isToday(const QDate& day) const;
  Q_INVOKABLE bool isSelected(const QDate& day) const { return day == m_selected; }
  // Reports whether the shown page is today's.
  Q_INVOKABLE void pageShown(int page);
  void jumpToToday();

Q_SIGNALS:
  void selectedDayChanged();
  void controllerChanged();
  // The tapped day as ISO text (yyyy-MM-dd).
  void dayTapped(const QString& iso);
  void pageIsToday(bool isToday);
  // Animate to a page (260 ms, ease-out cubic).
  void animateToPage(int page);

private:
  void detach();

  QDate m_anchor;
  QDate m_selected;
  mutable int m_initialPage = -1;
  QPointer<WeeklyDatePickerController> m_controller;
};
