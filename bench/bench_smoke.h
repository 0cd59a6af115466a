#pragma once

#include <cstdlib>

// The tests' smoke run of a benchmark (SAVORLARK_BENCH_SMOKE set): small sizes, only to show
// that it still runs to the end.
inline bool benchSmoke() { return std::getenv("SAVORLARK_BENCH_SMOKE") != nullptr; }
inline int benchSize(int full, int smoke) { return benchSmoke() ? smoke : full; }
