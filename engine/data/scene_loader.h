#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/fields/data_folder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// Builds the objects of a scene file into `scene`. The whole file is checked and built off-scene
// first; on any problem nothing is added and `error` gets one message naming the file, the place
// (a JSON pointer), what was expected and what was found. A relative path is taken from the data
// folder.
bool LoadScene(Scene& scene, const std::string& path, std::string* error);
// The same from text in memory; `name` stands for the file in messages and relative template
// paths still come from the data folder.
bool LoadSceneFromText(Scene& scene, std::string_view text, const std::string& name,
                       std::string* error);

// Loads a template file into the scene's template store, once per path and scene: a second call
// returns the same root. Returns nullptr and sets `error` on a bad file.
GameObject* LoadTemplate(Scene& scene, const std::string& path, std::string* error);

// The game's own rules for what the loader has built, beyond the shape of the data: whether the
// objects make something the game can play. A rule returns false with a one-line message, and
// the file then counts as bad.
// - `scene` sees the root objects of each scene file once the whole file is built.
// - `level` sees the root of each file of a folder of levels.
using SceneCheck = std::function<bool(const std::vector<GameObject*>& roots, std::string* error)>;
using LevelCheck = std::function<bool(const GameObject& level, std::string* error)>;
struct DataRules {
  SceneCheck scene;
  LevelCheck level;
};

// Validates every scene, template and table under `folder` (the data folder when empty), and
// the game's rules on what they build: prints one message per bad file on stderr and returns 1
// if there was any, else 0.
int CheckDataFolder(const std::string& folder, const DataRules& rules = {});

// Data files of other kinds join the check by the end of their names (".clip.json"). The check
// gets the parsed file and returns false with a one-line message on a problem. Animation clips
// and controllers are known from the start.
using DataFileCheck = std::function<bool(const nlohmann::json& document, const std::string& path,
                                         std::string* error)>;
void AddDataFileCheck(const std::string& suffix, DataFileCheck check);

}  // namespace sw
