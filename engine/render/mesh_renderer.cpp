/*
 * Keeps the enabled renderers in the scene's list and gives a renderer its private material on
 * demand. _listIndex is the renderer's slot while it is listed and -1 otherwise, so leaving the
 * list needs no search. An own material counts only while _ownSource still equals sharedMaterial.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/fields/component_fields.h"
#include "engine/render/render_fields.h"
#include "engine/render/render_lists.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::sharedMaterial)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("receiveShadows", &MeshRenderer::receiveShadows);
  return true;
}();

}  // namespace

MeshRenderer::MeshRenderer() = default;

// _listIndex is not copied and starts at -1: the copy enters the list through its own OnEnable.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      mesh(other.mesh),
      sharedMaterial(other.sharedMaterial),
      castShadows(other.castShadows),
      receiveShadows(other.receiveShadows),
      _ownMaterial(other._ownMaterial ? other._ownMaterial->Clone() : nullptr),
      _ownSource(other._ownSource) {}

MeshRenderer::~MeshRenderer() {
  // NOTE: a renderer destroyed without OnDisable (a scene torn down mid-frame) must still
  // leave the list.
  OnDisable();
}

Material& MeshRenderer::material() {
  // Without a shared material both pointers are null and match, so a default own material is kept
  // as well.
  if (_ownMaterial == nullptr || _ownSource != sharedMaterial) {
    _ownMaterial = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
    _ownSource = sharedMaterial;
  }
  return *_ownMaterial;
}

const Material& MeshRenderer::drawMaterial() const {
  static const Material kWhite;
  if (_ownMaterial != nullptr && _ownSource == sharedMaterial) {
    return *_ownMaterial;
  }
  return sharedMaterial ? *sharedMaterial : kWhite;
}

void MeshRenderer::OnEnable() {
  if (_listIndex >= 0) {
    return;
  }
  auto& list = scene().System<RenderLists>().meshRenderers;
  _listIndex = static_cast<int>(list.size());
  list.push_back(this);
}

void MeshRenderer::OnDisable() {
  if (_listIndex < 0) {
    return;
  }
  RenderLists* lists = scene().FindSystem<RenderLists>();
  if (lists == nullptr) {
    _listIndex = -1;
    return;
  }
  auto& list = lists->meshRenderers;
  list[_listIndex] = list.back();
  // The last renderer fills the gap: removing slot 1 of 4 moves slot 3 there. The last one may be
  // this renderer itself, so its own index is reset only after this line.
  list[_listIndex]->_listIndex = _listIndex;
  list.pop_back();
  _listIndex = -1;
}

const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers(const Scene& scene) {
  static const std::vector<MeshRenderer*> kNone;
  const RenderLists* lists = scene.FindSystem<RenderLists>();
  return lists != nullptr ? lists->meshRenderers : kNone;
}

}  // namespace sw
