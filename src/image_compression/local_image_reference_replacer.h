#pragma once

#include "data/info/experience_info.h"
#include "data/info/plan_info.h"
#include "data/info/recipe_info.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class MyDatabase;

// The exception that says the session, the database or the row changed under running picture
// work; whoever gets it stops quietly.
class ImageRepairChanged : public std::exception {
public:
  [[nodiscard]] const char* what() const noexcept override { return "ImageRepairChanged"; }
};

// Rewrites one local picture reference to another in every recipe, cooking note and plan
// row that holds it, in one transaction, checking the session before every row.
class LocalImageReferenceReplacer {
public:
  // checkSession throws ImageRepairChanged once the session that made the replacer is gone;
  // usnProvider runs that check and gives the usn to stamp.
  LocalImageReferenceReplacer(MyDatabase& db, std::function<void()> checkSession, std::function<qint64()> usnProvider);
  // True when at least one row was rewritten. Exact text equality only.
  bool replace(const QString& from, const QString& to);

private:
  MyDatabase& m_db;
  std::function<void()> m_checkSession;
  std::function<qint64()> m_usnProvider;
};

// The rows that still hold local references.
struct WaitUploadImageSourceGroup {
  std::optional<QList<RecipeInfo>> recipes;
  std::optional<QList<ExperienceInfo>> experiences;
  std::optional<QList<PlanInfo>> plans;
  [[nodiscard]] bool isEmpty() const {
    return (!recipes || recipes->isEmpty()) && (!experiences || experiences->isEmpty()) && (!plans || plans->isEmpty());
  }
  // Recipes, cooking notes, then plan entries of the database.
  static WaitUploadImageSourceGroup checkImage(MyDatabase& db);
};
