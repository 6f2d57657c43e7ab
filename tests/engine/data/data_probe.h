#pragma once

#include "engine/core/component.h"
#include "engine/data/component_fields.h"
#include "engine/data/template_ref.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace sw::test {

enum class Mood { Calm, Angry };

// A component with a field of every kind the scene data can set, and a count of the Awake
// calls, so that tests can see that a rejected file ran nothing.
class DataProbe : public Component {
 public:
  int count = 0;
  float speed = 0.0f;
  bool flag = false;
  std::string label;
  Vec2 size{0.0f};
  Vec3 offset{0.0f};
  Color tint;
  Mood mood = Mood::Calm;
  std::vector<int> levels;
  std::vector<Vec3> points;
  std::array<int, 3> corners{};
  Ref<GameObject> target;
  Ref<DataProbe> partner;
  std::vector<Ref<GameObject>> targets;
  TemplateRef prefab;
  std::vector<TemplateRef> prefabs;
  std::shared_ptr<Material> material;
  std::vector<std::shared_ptr<Material>> materials;
  Primitive mesh = Primitive::Box;
  float radius = 1.0f;

  static inline int awakeCalls = 0;
  void Awake() override { ++awakeCalls; }
};

// A component without fields.
class Marker : public Component {};

}  // namespace sw::test
