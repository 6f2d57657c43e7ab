// The game's folders include each other one way where one sits on another: the characters use
// the economy (trees, stacks, towers), never the other way round (the towers see a character as
// a TowerCarrier); sound and vibration sit on the framework alone; the tools (the built-in player,
// screenshots) sit on top, and only the app's wiring includes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Folder of game/ -> the other folders of game/ its files include ("" for game/ itself).
std::map<std::string, std::set<std::string>> GameIncludes() {
  std::map<std::string, std::set<std::string>> graph;
  const fs::path game = fs::path(SW_TEST_DIR).parent_path() / "game";
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
      continue;
    }
    const fs::path relative = fs::relative(entry.path(), game);
    const std::string folder = relative.has_parent_path() ? relative.begin()->string() : "";
    graph[folder];
    std::ifstream in(entry.path());
    const std::string prefix = "#include \"game/";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) != 0) {
        continue;
      }
      const size_t slash = line.find('/', prefix.size());
      const std::string other = line.substr(prefix.size(), slash - prefix.size());
      if (slash != std::string::npos && other != folder) {
        graph[folder].insert(other);
      }
    }
  }
  return graph;
}

TEST(GameFolders, IncludeEachOtherOneWayWhereOneSitsOnAnother) {
  const auto graph = GameIncludes();
  ASSERT_TRUE(graph.count("characters") && graph.count("economy") && graph.count("audio"));
  EXPECT_TRUE(graph.at("characters").count("economy")) << "the characters use the economy";
  const struct {
    const char* folder;
    const char* never;
  } rules[] = {
      {"economy", "characters"}, {"economy", "tools"}, {"characters", "tools"},
      {"framework", "tools"},    {"ui", "tools"},      {"audio", "characters"},
      {"audio", "economy"},      {"audio", "ui"},      {"audio", "tools"},
  };
  for (const auto& rule : rules) {
    EXPECT_FALSE(graph.at(rule.folder).count(rule.never))
        << "game/" << rule.folder << " includes game/" << rule.never;
  }
}

}  // namespace
