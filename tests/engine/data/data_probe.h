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

// Declares both types for scene data; the loader's tests and its fuzz target share them.
inline void RegisterDataProbe() {
  EnumNames<Mood>::Register({{"calm", Mood::Calm}, {"angry", Mood::Angry}});
  Fields<DataProbe>("DataProbe")
      .Field("count", &DataProbe::count)
      .Field("speed", &DataProbe::speed)
      .Field("flag", &DataProbe::flag)
      .Field("label", &DataProbe::label)
      .Field("size", &DataProbe::size)
      .Field("offset", &DataProbe::offset)
      .Field("tint", &DataProbe::tint)
      .Field("mood", &DataProbe::mood)
      .Field("levels", &DataProbe::levels)
      .Field("points", &DataProbe::points)
      .Field("corners", &DataProbe::corners)
      .Field("target", &DataProbe::target)
      .Field("partner", &DataProbe::partner)
      .Field("targets", &DataProbe::targets)
      .Field("prefab", &DataProbe::prefab)
      .Field("prefabs", &DataProbe::prefabs)
      .Field("material", &DataProbe::material)
      .Field("materials", &DataProbe::materials)
      .Field("mesh", &DataProbe::mesh)
      .Field("radius", &DataProbe::radius, {.min = 0.0, .max = 10.0});
  Fields<Marker>("Marker");
}

}  // namespace sw::test
