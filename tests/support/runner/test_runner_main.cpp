// The main of an area's test executable: `tests_<area> <test name> [Qt Test options]` runs one
// registered test class; an executable with a single class also runs it without the name.
#include "test_registry.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {
std::map<std::string, sltest::MainFunction>& mains() {
  static std::map<std::string, sltest::MainFunction> all;
  return all;
}
}  // namespace

bool sltest::registerMain(const char* name, MainFunction main) {
  if (!mains().emplace(name, main).second) {
    std::fprintf(stderr, "test %s is registered twice\n", name);
    std::abort();
  }
  return true;
}

int main(int argc, char** argv) {
  const auto& all = mains();
  if (argc >= 2) {
    if (const auto found = all.find(argv[1]); found != all.end()) {
      std::vector<char*> rest{argv[0]};
      rest.insert(rest.end(), argv + 2, argv + argc);
      rest.push_back(nullptr);
      return found->second(argc - 1, rest.data());
    }
  }
  if (all.size() == 1) return all.begin()->second(argc, argv);
  std::fprintf(stderr, "usage: %s <test> [Qt Test options]\ntests:\n", argc > 0 ? argv[0] : "tests");
  for (const auto& [name, main] : all) std::fprintf(stderr, "  %s\n", name.c_str());
  return 2;
}
