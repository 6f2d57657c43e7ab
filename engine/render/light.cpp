/*
 * Registers the light's fields by name and keeps the scene's list of enabled lights, from whose
 * front main() picks.
 */
#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/fields/component_fields.h"
#include "engine/render/render_lists.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<Light>("Light")
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("shadowStrength", &Light::shadowStrength);
  return true;
}();

}  // namespace

Light* Light::main() {
  const Scene* running = Scene::Running();
  return running != nullptr ? main(*running) : nullptr;
}

Light* Light::main(const Scene& scene) {
  const RenderLists* lists = scene.FindSystem<RenderLists>();
  return lists != nullptr && !lists->lights.empty() ? lists->lights.front() : nullptr;
}

Light::~Light() {
  // NOTE: a scene torn down mid-frame may skip OnDisable.
  OnDisable();
}

void Light::OnEnable() {
  // Appending keeps the list in the order of enabling, so the light enabled first stays main()
  // until it is disabled.
  scene().System<RenderLists>().lights.push_back(this);
}

void Light::OnDisable() {
  if (RenderLists* lists = scene().FindSystem<RenderLists>()) {
    // Erasing a light that is not listed changes nothing, so the destructor may repeat this after
    // a normal disable.
    std::erase(lists->lights, this);
  }
}

}  // namespace sw
