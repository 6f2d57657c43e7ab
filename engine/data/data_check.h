#pragma once

#include "engine/core/game_object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sw {

class Scene;

// The game's own rules for what the loader has built, beyond the shape of the data: whether the
// objects make something the game can play. A rule returns false with a one-line message, and
// the file then counts as bad.
// - `scene` sees the root objects of each scene file once the whole file is built.
// - `level` sees the root of each file of a folder of levels.
// - `prepare` sets up each scene the check builds in, as the game sets up the scene of a run: it
//   registers the game's own content (layer names, sounds) that the files name.
using SceneCheck = std::function<bool(const std::vector<GameObject*>& roots, std::string* error)>;
using LevelCheck = std::function<bool(const GameObject& level, std::string* error)>;
using ScenePrepare = std::function<void(Scene& scene)>;
struct DataRules {
  SceneCheck scene;
  LevelCheck level;
  ScenePrepare prepare;
};

// Validates every scene, template and table under `folder` (the data folder when empty), and
// the game's rules on what they build: prints one message per bad file on stderr and returns 1
// if there was any, else 0.
int CheckDataFolder(const std::string& folder, const DataRules& rules = {});

// Data files of other kinds are checked by the end of their names (".clip.json"): animation
// clips, particle effects and animator controllers. A check gets the parsed file and returns
// false with a one-line message on a problem.
using DataFileCheck = std::function<bool(const nlohmann::json& document, const std::string& path,
                                         std::string* error)>;

}  // namespace sw
