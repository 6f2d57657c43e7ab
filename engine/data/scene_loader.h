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

}  // namespace sw
