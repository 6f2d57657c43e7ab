// The engine offers the registries and the game fills them: no name of the game's content (its
// layers, sounds, pictures) or of its options (on the command line and in a run's record) is
// written in engine/, outside comments.
#include "game/framework/game_content.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/scene.h"
#include "game/game_options.h"

namespace {

namespace fs = std::filesystem;

// The game's names: what it registers with a scene, and its pictures.
std::set<std::string> GameNames() {
  sw::Scene scene;
  RegisterGameContent(scene);
  std::set<std::string> names;
  for (int layer = 1; layer < sw::LayerMask::kLayerCount; ++layer) {
    if (!scene.layers().Name(layer).empty()) {
      names.insert(scene.layers().Name(layer));
    }
  }
  for (const std::string& sound : scene.System<sw::AudioClips>().Names()) {
    names.insert(sound);
  }
  for (const char* other :
       {"coin", "sight", "sound_on", "sound_off", "vibration_on", "vibration_off"}) {
    names.insert(other);
  }
  const auto options = MakeGameOptionParser();
  for (const std::vector<std::string>& more : {options->FixedByRecord(), options->StartFields()}) {
    names.insert(more.begin(), more.end());
  }
  return names;
}

// Whether a literal names one of the game's names: is it, or, for an option ("--matches"), holds
// it as a word of a message or a usage line.
bool Names(const std::string& literal, const std::string& name) {
  if (literal == name) {
    return true;
  }
  if (name.rfind("--", 0) != 0) {
    return false;
  }
  for (size_t at = literal.find(name); at != std::string::npos; at = literal.find(name, at + 1)) {
    const size_t end = at + name.size();
    const bool wordEnds =
        end == literal.size() || !(std::isalnum(static_cast<unsigned char>(literal[end])) ||
                                   literal[end] == '-' || literal[end] == '_');
    if (wordEnds) {
      return true;
    }
  }
  return false;
}

// The string literals of a line of code, as written (escapes kept): a literal that is exactly one
// of the names is a name; an example inside a message (like {\"7\": \"Tree\"}) is text.
std::vector<std::string> Literals(const std::string& code) {
  std::vector<std::string> literals;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '\'' && i + 2 < code.size()) {
      i += code[i + 1] == '\\' ? 3 : 2;  // a character literal such as '"'
      continue;
    }
    if (code[i] != '"') {
      continue;
    }
    std::string text;
    for (++i; i < code.size() && code[i] != '"'; ++i) {
      if (code[i] == '\\' && i + 1 < code.size()) {
        text += code[i++];
      }
      text += code[i];
    }
    literals.push_back(text);
  }
  return literals;
}

TEST(GameContentTest, TheEngineNamesNoneOfTheGamesContent) {
  const std::set<std::string> names = GameNames();
  ASSERT_TRUE(names.count("Tree") && names.count("chop")) << "the game registers its content";
  ASSERT_TRUE(names.count("--matches") && names.count("levelDir")) << "the game has its options";
  const fs::path engine = fs::path(SW_TEST_DIR).parent_path() / "engine";
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(engine)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
      continue;
    }
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line.find("#include") == 0) {
        continue;
      }
      const size_t comment = line.find("//");
      const std::string code = line.substr(0, comment);
      for (const std::string& text : Literals(code)) {
        for (const std::string& name : names) {
          if (Names(text, name)) {
            found.push_back(fs::relative(entry.path(), engine.parent_path()).string() + ":" +
                            std::to_string(number) + ": " + name);
          }
        }
      }
    }
  }
  std::string list;
  for (const std::string& f : found) {
    list += "\n  " + f;
  }
  EXPECT_TRUE(found.empty()) << "the engine names the game's content:" << list;
}

// The run's scene and the data check's scenes know the same names the main scene's file gives.
TEST(GameContentTest, TheGamesLayersAreTheMainScenesLayers) {
  sw::Scene scene;
  RegisterGameContent(scene);
  std::ifstream in(std::string(SW_DATA_DIR) + "/scenes/main.json");
  const auto main = nlohmann::json::parse(in);
  ASSERT_TRUE(main.contains("settings") && main["settings"].contains("layers"));
  int named = 0;
  for (const auto& [key, value] : main["settings"]["layers"].items()) {
    EXPECT_EQ(scene.layers().Name(std::stoi(key)), value.get<std::string>()) << key;
    ++named;
  }
  for (int layer = 1; layer < sw::LayerMask::kLayerCount; ++layer) {
    named -= scene.layers().Name(layer).empty() ? 0 : 1;
  }
  EXPECT_EQ(named, 0) << "the game names a layer the main scene does not";
}

}  // namespace
