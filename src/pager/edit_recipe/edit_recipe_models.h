#pragma once

#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QString>

// One ingredient line of the editor: a delegate is keyed by `key` (its amount input by
// `amountKey`), so it keeps its caret and focus while the list is rebuilt around it.
struct EditFoodRow {
  QString key;
  QString amountKey;
  bool isGroup = false;
  QString name;
  QString amount;
  int index = 0;
  bool last = false;
};

// One step of the editor, keyed by `key`.
struct EditStepRow {
  QString key;
  QString text;
  // The stored picture reference; empty without a picture.
  QString picture;
  int index = 0;
  bool last = false;
};

class EditFoodModel : public ValueListModel<EditFoodRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("an EditRecipeLogic makes its models")
public:
  explicit EditFoodModel(QObject* parent = nullptr);
};

class EditStepModel : public ValueListModel<EditStepRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("an EditRecipeLogic makes its models")
public:
  explicit EditStepModel(QObject* parent = nullptr);
};
