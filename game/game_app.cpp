#include "game/game_app.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/scene_loader.h"
#include "game/framework/level_manager.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char* kMainScene = "scenes/main.json";

// --level-dir: the level list becomes the level files of that folder, in name order.
bool UseLevelFolder(sw::Scene& scene, const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      files.push_back(fs::absolute(entry.path()).lexically_normal().string());
    }
  }
  if (ec || files.empty()) {
    *error = "the level folder '" + folder + "' " +
             (ec ? "cannot be read: " + ec.message() : "holds no .json level files");
    return false;
  }
  std::sort(files.begin(), files.end());
  std::vector<sw::TemplateRef> levels;
  for (const std::string& file : files) {
    sw::GameObject* level = sw::LoadTemplate(scene, file, error);
    if (level == nullptr) {
      return false;
    }
    levels.push_back(sw::TemplateRef{file, level});
  }
  LevelManagerBase::OverrideLevelList(std::move(levels));
  return true;
}

}  // namespace

sw::GameHooks GameAppHooks() {
  sw::GameHooks hooks;
  hooks.buildScene = [](sw::Scene& scene, const sw::AppOptions& options, std::string* error) {
    // The level manager builds its first level as the scene loads: the levels of a folder
    // given on the command line are read first.
    LevelManagerBase::OverrideLevelList({});
    if (!options.levelDir.empty() && !UseLevelFolder(scene, options.levelDir, error)) {
      return false;
    }
    return sw::LoadScene(scene, kMainScene, error);
  };
  hooks.checkData = [](const std::string& folder) { return sw::CheckDataFolder(folder); };
  return hooks;
}
