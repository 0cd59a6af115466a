#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// Prints the runs as usual and remembers their real times, so a program can print the ratio
// of a figure to its peer at the end; the runs' counters too.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> times;
  std::map<std::string, std::map<std::string, double>> counters;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) counters[run.benchmark_name()][name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
