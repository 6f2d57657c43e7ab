#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/scene_system.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw {

// The template files a scene has loaded, by resolved path: each file is built once into the
// scene's template store and shared by every instance. It belongs to its scene and goes with it.
class TemplateStore final : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  // The root stored for `path`, or nullptr (never loaded, or its root was destroyed).
  GameObject* Find(std::string_view path) const;
  void Add(std::string path, GameObject& root);

 private:
  struct Entry {
    std::string path;
    Ref<GameObject> root;
  };
  std::vector<Entry> _entries;
};

}  // namespace sw
