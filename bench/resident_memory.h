#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <utility>

// This process's resident memory now and at its peak (VmRSS, VmHWM), in MB.
inline std::pair<double, double> residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  double now = 0, peak = 0;
  if (!status.open(QIODevice::ReadOnly)) return {now, peak};
  for (const QByteArray& line : status.readAll().split('\n')) {
    const double kb = line.mid(6).trimmed().split(' ').value(0).toDouble();
    if (line.startsWith("VmRSS:")) now = kb / 1024.0;
    if (line.startsWith("VmHWM:")) peak = kb / 1024.0;
  }
  return {now, peak};
}

// Starts the peak over from the memory resident now (Linux: 5 to clear_refs).
inline void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
