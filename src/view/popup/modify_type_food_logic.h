#pragma once

#include "view/services/page_input.h"
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "controller/buy_todo_controller.h"

// The sheet of one ingredient group: its name and one amount field per member line, edited
// as working values; `apply` gives every member line the name and its amount, regroups and
// saves. A sheet left otherwise changes nothing. The lines are the group's members when the
// sheet opened.
class ModifyTypeFoodLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(int position READ position WRITE setPosition NOTIFY inputsChanged)
  Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY nameChanged)
  // {label, amount} per member line, in member order.
  Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
public:
  explicit ModifyTypeFoodLogic(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT(BuyTodoController, shopping, setShopping)
  [[nodiscard]] int position() const { return m_position; }
  void setPosition(int position);
  [[nodiscard]] const QString& nameText() const { return m_name; }
  void setNameText(const QString& text);
  [[nodiscard]] QVariantList fields() const;

  // Takes the group at the position as it is now.
  Q_INVOKABLE void init();
  Q_INVOKABLE void setAmount(int index, const QString& text);
  // False when none of the sheet's lines is on the list any more.
  Q_INVOKABLE bool apply();

Q_SIGNALS:
  void inputsChanged();
  void nameChanged();
  void fieldsChanged();

private:
  struct Field {
    qint64 key = 0;
    QString label;
    QString amount;
  };
  QPointer<BuyTodoController> m_shopping;
  int m_position = -1;
  QString m_name;
  QList<Field> m_fields;
};
