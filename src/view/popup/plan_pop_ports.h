#pragma once

#include "data/info/plan_info.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <functional>
#include <optional>

// The add-to-plan pop-up as the shared menus reach it: the session supplies it, so a menu can
// put a recipe on the plan, or copy or move an entry, without knowing the plan screens.
class PlanPopPorts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the session supplies it")
public:
  using QObject::QObject;
  // A recipe (or a name without recipe) to add; the servings factor is the recipe's.
  Q_INVOKABLE virtual void openAdd(const QString& name, const QString& recipeId) = 0;
  // An entry to copy (false) or move (true).
  virtual void openModify(const PlanInfo& plan, bool move) = 0;
  // The quick add with a search (the home plan card's "+").
  Q_INVOKABLE virtual void openAddInput() = 0;
  // Several ticked entries to move: the pop-up shows `caption` and hands back the chosen day
  // key, meal time and whether "备注" was chosen.
  using MoveChosen = std::function<void(qint64 day, const QString& mealTimeName, bool note)>;
  virtual void openMoveMultiple(const QString& caption, MoveChosen chosen) = 0;
};
