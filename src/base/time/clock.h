#pragma once

#include <QtGlobal>

#include <memory>

// The source of "now" for everything that reads the time; tests register a fixed clock.
class Clock {
public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual qint64 nowUs() const = 0;  // microseconds since the Unix epoch
  [[nodiscard]] qint64 nowMs() const;              // floor of nowUs / 1000

  // The clock registered in the service registry, else the system clock.
  static const Clock& current();
  // Registers (or with nullptr, removes) the process clock; for tests.
  static void setCurrent(std::shared_ptr<Clock> clock);
};

class SystemClock : public Clock {
public:
  [[nodiscard]] qint64 nowUs() const override;
};

class FixedClock : public Clock {
public:
  explicit FixedClock(qint64 us) : m_us(us) {}
  [[nodiscard]] qint64 nowUs() const override { return m_us; }
  void setUs(qint64 us) { m_us = us; }
  void advanceMs(qint64 ms) { m_us += ms * 1000; }

private:
  qint64 m_us;
};
