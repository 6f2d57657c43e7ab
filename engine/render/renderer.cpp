#include "engine/render/renderer.h"

namespace sw {

class RenderDevice {};

Renderer::Renderer(Scene& scene) : SceneSystem(scene) {}

Renderer::~Renderer() = default;

void Renderer::DrawInstanced(Primitive /*mesh*/, const Material& /*material*/,
                             const Mat4* /*models*/, int /*count*/) {}

void Renderer::Render() {}

void Renderer::EndFrame() {}

Renderer* Renderer::Active() {
  return nullptr;
}

bool Renderer::ReadLastFrame(std::vector<uint8_t>& /*rgba*/, int& /*width*/,
                             int& /*height*/) const {
  return false;
}

void Renderer::Collect() {}

void Renderer::DrawFrame(const Camera& /*camera*/) {}

}  // namespace sw
