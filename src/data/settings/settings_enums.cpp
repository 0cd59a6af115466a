/*
 * Turns stored settings codes into enum values, and some enum values into text. No reader refuses
 * unknown input: each falls back to one fixed value, so a damaged setting still gives a defined
 * result. The texts are literals, so renaming an enumerator does not change them.
 */
#include "data/settings/settings_enums.h"

using namespace Qt::StringLiterals;

namespace SettingsEnums {

// The match is exact and case-sensitive: "ZH_Big" is found, while "ZH_BIG" gives ERROR.
WordSegmentLang getLangType(const QString& text) {
  if (text == u"ZH"_s) return WordSegmentLang::ZH;
  if (text == u"ZH_Small"_s) return WordSegmentLang::ZH_SMALL;
  if (text == u"ZH_Big"_s) return WordSegmentLang::ZH_Big;
  if (text == u"EN"_s) return WordSegmentLang::EN;
  if (text == u"SENTENCE"_s) return WordSegmentLang::SENTENCE;
  return WordSegmentLang::ERROR;
}

LanguageType getLanguageTypeByIndex(int index) {
  switch (index) {
  case 0: return LanguageType::enUs;
  case 1: return LanguageType::jp;
  case 3:
  case 4: return LanguageType::zhTC;
  case 5: return LanguageType::deDe;
  case 6: return LanguageType::es;
  case 7: return LanguageType::frFr;
  case 8: return LanguageType::ptBr;
  case 9: return LanguageType::koKr;
  // Index 2 has no case of its own and lands here, as do negative numbers and 10 or more.
  default: return LanguageType::zhSC;
  }
}

SearchSelectInventoryType searchSelectInventoryTypeFormInt(qint64 code) {
  switch (code) {
  case 1: return SearchSelectInventoryType::all;
  case 2: return SearchSelectInventoryType::select;
  default: return SearchSelectInventoryType::none;
  }
}

QString toText(ListOrder v) { return v == ListOrder::ase ? u"ListOrder.ase"_s : u"ListOrder.des"_s; }

QString toText(SearchSelectInventoryType v) {
  switch (v) {
  case SearchSelectInventoryType::all: return u"SearchSelectInventoryType.all"_s;
  case SearchSelectInventoryType::select: return u"SearchSelectInventoryType.select"_s;
  default: return u"SearchSelectInventoryType.none"_s;
  }
}

QString memberName(TodoDelAddInventoryType v) { return v == TodoDelAddInventoryType::none ? u"none"_s : u"mach"_s; }

QString toText(TodoDelAddInventoryType v) { return u"TodoDelAddInventoryType."_s + memberName(v); }

}  // namespace SettingsEnums
