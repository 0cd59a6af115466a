#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

// The task engine's enumerations. Each is stored, exchanged and logged by its member name,
// so the names below are part of the stored task format.
enum class CompressionTaskStatus {
  pending,
  analyzing,
  queued,
  running,
  succeeded,
  failedRetryable,
  failedPermanent,
  cancelled,
  paused
};
enum class CompressionStage {
  created,
  validatingInput,
  analyzingImage,
  decidingPlan,
  waitingInQueue,
  runningNative,
  runningBuiltIn,
  validatingOutput,
  completed
};
enum class CompressionEngine { pixelmill, imagePackage };
enum class CompressionMode { lossyWebp, losslessWebp, originalPassthrough };
enum class CompressionIntent { auto_, photo, graphic };
enum class ImageContentKind { photo, graphic };
enum class ImageFormat { jpeg, png, webp, gif, bmp, heic, unknown };

template <typename E> struct EnumMembers;
#define SL_ENUM_MEMBERS(E, N, ...)                                          \
  template <> struct EnumMembers<E> {                                       \
    static constexpr std::string_view type = #E;                            \
    static constexpr std::array<std::u16string_view, N> names{__VA_ARGS__}; \
  };
SL_ENUM_MEMBERS(CompressionTaskStatus, 9, u"pending", u"analyzing", u"queued", u"running", u"succeeded",
                u"failedRetryable", u"failedPermanent", u"cancelled", u"paused")
SL_ENUM_MEMBERS(CompressionStage, 9, u"created", u"validatingInput", u"analyzingImage", u"decidingPlan",
                u"waitingInQueue", u"runningNative", u"runningBuiltIn", u"validatingOutput", u"completed")
SL_ENUM_MEMBERS(CompressionEngine, 2, u"pixelmill", u"imagePackage")
SL_ENUM_MEMBERS(CompressionMode, 3, u"lossyWebp", u"losslessWebp", u"originalPassthrough")
SL_ENUM_MEMBERS(CompressionIntent, 3, u"auto", u"photo", u"graphic")
SL_ENUM_MEMBERS(ImageContentKind, 2, u"photo", u"graphic")
SL_ENUM_MEMBERS(ImageFormat, 7, u"jpeg", u"png", u"webp", u"gif", u"bmp", u"heic", u"unknown")
#undef SL_ENUM_MEMBERS

// The member name ("queued").
template <typename E> QString enumName(E value) {
  const std::u16string_view n = EnumMembers<E>::names[static_cast<size_t>(value)];
  return QString::fromUtf16(n.data(), static_cast<qsizetype>(n.size()));
}
// The enumeration and member ("CompressionTaskStatus.queued"), as log lines print it.
template <typename E> QString enumText(E value) {
  return QString::fromLatin1(EnumMembers<E>::type.data(), static_cast<qsizetype>(EnumMembers<E>::type.size())) + u'.' +
         enumName(value);
}
// The first member whose name equals the text exactly; none for an absent or unknown name.
template <typename E> std::optional<E> enumFromName(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  const auto& names = EnumMembers<E>::names;
  for (size_t i = 0; i < names.size(); ++i) {
    if (QStringView(names[i].data(), static_cast<qsizetype>(names[i].size())) == *name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// succeeded, failedPermanent and cancelled end a task; every other status is unfinished.
inline bool isFinished(CompressionTaskStatus s) {
  return s == CompressionTaskStatus::succeeded || s == CompressionTaskStatus::failedPermanent ||
         s == CompressionTaskStatus::cancelled;
}
