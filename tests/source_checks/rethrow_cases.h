#pragma once

#include <string>
#include <vector>

// Planted sources for the rethrow scan and the lines it must report.
struct RethrowCase {
  const char* name;
  std::string source;
  std::vector<int> lines;
};

const std::vector<RethrowCase>& rethrowCases();
