#pragma once

#include "base/time/micro_time.h"

#include <QObject>

// The time of day for pages that stamp what the user changes: the pages' one way to the
// program's clock. Made once by the window's services and handed to pages as a typed input
// (`clock: Timekeeper`); it reads the clock in force (a page test's is fixed).
class Timekeeper : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  [[nodiscard]] MicroTime now() const;
};
