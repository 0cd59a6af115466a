#pragma once

#include "app/session/session_parts.h"

#include <QStringList>

#include <stdexcept>

// Session parts whose share step records the files handed to it, or refuses them.
class RecordingShareSession : public SessionParts {
public:
  QStringList shared;
  bool refuse = false;
  QCoro::Task<void> shareFile(const QString& path) override {
    if (refuse) throw std::runtime_error("share refused");
    shared << path;
    co_return;
  }
};
