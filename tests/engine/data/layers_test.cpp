// The engine's modules include each other one way only: the field registry and codecs
// (engine/fields) know only the core and the math, the component modules sit on them, and the
// scene loader (engine/data) is on top. A cycle would make every module depend on every other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Module -> the other modules its files include.
std::map<std::string, std::set<std::string>> IncludeGraph() {
  std::map<std::string, std::set<std::string>> graph;
  const fs::path engine = fs::path(SW_TEST_DIR).parent_path() / "engine";
  for (const auto& entry : fs::recursive_directory_iterator(engine)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
      continue;
    }
    const std::string module = fs::relative(entry.path(), engine).begin()->string();
    graph[module];
    std::ifstream in(entry.path());
    const std::string prefix = "#include \"engine/";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) != 0) {
        continue;
      }
      const size_t slash = line.find('/', prefix.size());
      const std::string other = line.substr(prefix.size(), slash - prefix.size());
      if (slash != std::string::npos && other != module) {
        graph[module].insert(other);
      }
    }
  }
  return graph;
}

TEST(EngineLayers, ModulesIncludeEachOtherOneWay) {
  const auto graph = IncludeGraph();
  ASSERT_TRUE(graph.count("fields")) << "the field registry has a module of its own";
  for (const std::string& used : graph.at("fields")) {
    EXPECT_TRUE(used == "core" || used == "math") << "engine/fields includes engine/" << used;
  }
  // A depth-first walk: a module met again while it is still open closes a cycle.
  std::map<std::string, int> state;  // 1 open, 2 done
  std::vector<std::string> path;
  std::string cycle;
  std::function<void(const std::string&)> visit = [&](const std::string& module) {
    state[module] = 1;
    path.push_back(module);
    const auto found = graph.find(module);
    if (found != graph.end()) {
      for (const std::string& next : found->second) {
        if (state[next] == 1 && cycle.empty()) {
          for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
            cycle += *it + " -> ";
          }
          cycle += next;
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    }
    path.pop_back();
    state[module] = 2;
  };
  for (const auto& [module, uses] : graph) {
    if (state[module] == 0) {
      visit(module);
    }
  }
  EXPECT_TRUE(cycle.empty()) << "the engine's modules include each other in a circle: " << cycle;
}

}  // namespace
