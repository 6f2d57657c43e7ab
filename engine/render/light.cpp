#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/fields/component_fields.h"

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
  Scene* current = Scene::Current();
  for (Light* light : Enabled()) {
    if (&light->scene() == current) {
      return light;
    }
  }
  return nullptr;
}

Light::~Light() {
  // NOTE: a scene torn down mid-frame may skip OnDisable.
  OnDisable();
}

void Light::OnEnable() {
  Enabled().push_back(this);
}

void Light::OnDisable() {
  std::erase(Enabled(), this);
}

std::vector<Light*>& Light::Enabled() {
  static std::vector<Light*> lights;
  return lights;
}

}  // namespace sw
