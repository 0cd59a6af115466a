#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An amount handed to the unit conversion.
struct GoodsInfo {
  std::optional<double> count;
  std::optional<QString> unit;
};

// One row of the unit table: the spellings of a unit and its size in the base unit.
struct UnitInfo {
  QStringList names;
  double factor = 1;

  // The fixed table, in look-up order (grams and millilitres share the base unit).
  static const QList<UnitInfo>& _unitList();
};

// The first table row whose names contain the unit exactly (case-sensitive), or none.
std::optional<UnitInfo> getUnitInfo(const QString& unit);
// b expressed in a's unit, or none when the two cannot be brought together.
std::optional<GoodsInfo> combinedWeight(const GoodsInfo& a, const GoodsInfo& b);
