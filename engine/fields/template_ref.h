#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

#include <string>

namespace sw {

// A field that names a template file. The loader fills in the template's root in the scene's
// template store; game code copies it with `scene.Instantiate(*ref.Get(), parent)`.
struct TemplateRef {
  std::string path;
  Ref<GameObject> root;

  GameObject* Get() const { return root.Get(); }
  explicit operator bool() const { return root.Get() != nullptr; }
};

}  // namespace sw
