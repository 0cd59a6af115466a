/*
 * Converts one amount into the unit of another through a fixed table of unit sizes, so that the
 * two counts can be added.
 */
#include "combined_weight/combined_weight.h"

using namespace Qt::StringLiterals;

const QList<UnitInfo>& UnitInfo::_unitList() {
  static const QList<UnitInfo> list = {
      {{u"克"_s, u"g"_s, u"G"_s, u"Gram"_s, u"gram"_s, u"グラム"_s}, 1},
      {{u"磅"_s, u"lb"_s}, 453.59237},
      {{u"盎司"_s, u"oz"_s}, 28.349523125},
      {{u"千克"_s, u"公斤"_s, u"kg"_s, u"KG"_s}, 1000},
      {{u"斤"_s}, 500},
      {{u"两"_s}, 50},
      {{u"钱"_s}, 5},
      {{u"ml"_s, u"ML"_s, u"毫升"_s}, 1},
      {{u"l"_s, u"L"_s, u"升"_s}, 1000},
  };
  return list;
}

std::optional<UnitInfo> getUnitInfo(const QString& unit) {
  for (const UnitInfo& info : UnitInfo::_unitList()) {
    if (info.names.contains(unit)) return info;
  }
  return std::nullopt;
}

std::optional<GoodsInfo> combinedWeight(const GoodsInfo& a, const GoodsInfo& b) {
  if (!a.count || !b.count) return std::nullopt;
  // Equal units, or none on both sides, need no table, so 个 goes with 个.
  if (a.unit == b.unit) return GoodsInfo{b.count, a.unit};
  if (!a.unit || !b.unit) return std::nullopt;
  const auto ua = getUnitInfo(*a.unit);
  const auto ub = getUnitInfo(*b.unit);
  if (!ua || !ub) return std::nullopt;
  // Goes through the base unit: with a in kg, b of 500 g gives 500 * 1 / 1000 = 0.5 kg.
  return GoodsInfo{*b.count * ub->factor / ua->factor, a.unit};
}
