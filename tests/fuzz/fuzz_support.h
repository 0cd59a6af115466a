#pragma once
// Helpers shared by the fuzz entries: the input as Qt types, a quiet Qt, and a first byte
// that picks among an entry's variants.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Readers log what they refuse; at tens of thousands of inputs a second that output is only
// noise and slows the run. A fatal message still ends the run as a crash.
inline void quietQt() {
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) std::abort();
  });
}

// The first byte chooses a variant, the rest is the reader's input.
struct Split {
  uint8_t pick = 0;
  QByteArray rest;
};
inline Split split(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  return {data[0], bytes(data + 1, size - 1)};
}

// A check that must hold whatever the input: its failure is a finding like a crash.
inline void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace fuzz

// The libFuzzer initializer of an entry that needs nothing but a quiet Qt.
#define SL_FUZZ_QUIET_INITIALIZER                          \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {     \
    fuzz::quietQt();                                       \
    return 0;                                              \
  }
