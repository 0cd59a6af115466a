/*
 * Stands in for a real engine: a call is counted and its request kept first, so both are on record
 * even when the mode then makes it throw or wait.
 */
#pragma once

#include "image_compression/compression_engines.h"
#include "image_compression/compression_exceptions.h"

#include "compression_fixtures.h"

#include <QCoroTimer>
#include <QTimer>

#include <functional>

// An engine whose behaviour the test chooses: write a real WebP, fail, or hang.
class FakeEngine : public ImageCompressionEngine {
public:
  enum class Mode { writeWebp, fail, hang, slow };
  FakeEngine(CompressionEngine type, Mode mode) : m_type(type), m_mode(mode) {}
  [[nodiscard]] CompressionEngine engineType() const override { return m_type; }
  QCoro::Task<QString> compress(EngineCompressRequest request) override {
    ++calls;
    lastRequest = request;
    if (m_mode == Mode::fail) throw ImageCompressFailedException(u"fake engine failed"_s);
    // Both waits run on the event loop and end in the same write, hang after 60 s and slow after
    // 300 ms.
    if (m_mode == Mode::hang || m_mode == Mode::slow) {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(m_mode == Mode::hang ? 60000 : 300);
      co_await timer;
    }
    // The picture is a 16×12 WebP whatever target format the request names.
    co_return CompressionFixtures::write(request.outputPath, CompressionFixtures::encode(16, 12, "webp"));
  }
  void setMode(Mode mode) { m_mode = mode; }
  int calls = 0;
  EngineCompressRequest lastRequest;

private:
  CompressionEngine m_type;
  Mode m_mode;
};
