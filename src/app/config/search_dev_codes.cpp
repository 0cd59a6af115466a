/*
 * Copies the codes to and from a string-keyed map by walking one table of names and member
 * pointers, so both directions share the same keys and fromMap can read what toMap wrote.
 */
#include "app/config/search_dev_codes.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
using Member = QString SearchDevCodes::*;
// A code without a row here is left out of both conversions.
constexpr std::array<std::pair<const char16_t*, Member>, 10> kMembers{{
    {u"dayCodeCommand", &SearchDevCodes::dayCodeCommand},
    {u"ruleTest", &SearchDevCodes::ruleTest},
    {u"rootMode", &SearchDevCodes::rootMode},
    {u"syncErrorSuffix", &SearchDevCodes::syncErrorSuffix},
    {u"v1Suffix", &SearchDevCodes::v1Suffix},
    {u"v2Suffix", &SearchDevCodes::v2Suffix},
    {u"allSuffix", &SearchDevCodes::allSuffix},
    {u"logSuffix", &SearchDevCodes::logSuffix},
    {u"resetSuffix", &SearchDevCodes::resetSuffix},
    {u"countersSuffix", &SearchDevCodes::countersSuffix},
}};
}  // namespace

QVariantMap SearchDevCodes::toMap() const {
  QVariantMap map;
  for (const auto& [name, member] : kMembers) map.insert(QString::fromUtf16(name), this->*member);
  return map;
}

SearchDevCodes SearchDevCodes::fromMap(const QVariantMap& map) {
  SearchDevCodes codes;
  for (const auto& [name, member] : kMembers) {
    // A missing key gives an invalid QVariant, whose text is empty, so it is treated like an empty
    // entry.
    const QString value = map.value(QString::fromUtf16(name)).toString();
    if (!value.isEmpty()) codes.*member = value;
  }
  return codes;
}
