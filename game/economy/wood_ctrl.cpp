/*
 * Gives a wood piece its owner, colour, collider state and physics layer. The public methods go
 * through Find first, which looks up the components, the grey material and the layer numbers once,
 * so a piece can be used before it wakes. A drop cleans the piece and then opens it, in that
 * order: cleaning cancels any pending layer switch, so it would also cancel one asked for just
 * before.
 */
#include "game/economy/wood_ctrl.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/data/component_fields.h"
#include "game/framework/game_manager.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<WoodCtrl>("WoodCtrl").Field("id", &WoodCtrl::id);
  return true;
}();

// An id outside the table gives null: with 4 materials, 0 to 3 find an entry while -1 and 4 do
// not.
std::shared_ptr<sw::Material> MaterialOf(sw::Scene& scene, int id) {
  const auto& materials = GameManager::instance(scene)->materials;
  if (id < 0 || static_cast<size_t>(id) >= materials.size()) {
    return nullptr;
  }
  return materials[static_cast<size_t>(id)];
}

}  // namespace

void WoodCtrl::Awake() {
  Find();
}

void WoodCtrl::Find() {
  if (_found) {
    return;
  }
  // Set before the lookups, so they run once even when one finds nothing; a part added to the
  // piece later is not noticed.
  _found = true;
  _renderer = gameObject().GetComponentInChildren<sw::MeshRenderer>(true);
  _rigidbody = gameObject().GetComponentInChildren<sw::Rigidbody>(true);
  _collider = gameObject().GetComponentInChildren<sw::Collider>(true);
  _grayMaterial = MaterialOf(scene(), 0);
  _idleLayer = scene().layers().NameToLayer(kIdleLayerName);
  _pickLayer = scene().layers().NameToLayer(kPickLayerName);
}

void WoodCtrl::SetWood(int ownerId) {
  Find();
  id = ownerId;
  selfMaterial = MaterialOf(scene(), ownerId);
  if (sw::MeshRenderer* renderer = _renderer.Get()) {
    renderer->sharedMaterial = selfMaterial;
  }
}

void WoodCtrl::SetWood(sw::Transform& parent) {
  CleanWoodDate(parent);
  Open(kDropOpenDelay);
}

void WoodCtrl::CleanWoodDate(sw::Transform& parent) {
  Find();
  transform().SetLocalScale(sw::Vec3(1.0f));
  if (_idleLayer >= 0) {
    gameObject().layer = _idleLayer;
  }
  // A layer switch still pending from before belongs to the piece's earlier life.
  ++_openSerial;
  gameObject().SetParent(&parent.gameObject(), true);
  id = 0;
  if (sw::MeshRenderer* renderer = _renderer.Get()) {
    renderer->sharedMaterial = _grayMaterial;
  }
  OpenCollider();
}

void WoodCtrl::Open(float time) {
  // The wait is a routine of this piece, so that it dies with the piece's deactivation. It
  // captures two words only, which keeps a warm piece's switch free of allocation.
  Find();
  // Each request outdates the earlier ones: if the first routine holds 1 and a second request
  // makes the serial 2, the first ends without touching the layer. That is why one shared
  // `_openAt` is enough.
  const uint32_t serial = ++_openSerial;
  _openAt = sw::Time::timeAsDouble() + time;
  StartRoutine([this, serial] {
    if (serial != _openSerial) {
      return true;
    }
    // The small slack keeps rounding from costing a frame: due at 12.0, a frame at 11.9999995
    // already counts.
    if (sw::Time::timeAsDouble() + 1e-6 < _openAt) {
      return false;
    }
    if (_pickLayer >= 0) {
      gameObject().layer = _pickLayer;
    }
    return true;
  });
}

void WoodCtrl::CloseCollider() {
  Find();
  if (sw::Collider* collider = _collider.Get()) {
    collider->SetEnabled(false);
  }
  if (sw::Rigidbody* body = _rigidbody.Get()) {
    body->SetKinematic(true);
  }
}

void WoodCtrl::OpenCollider() {
  Find();
  if (sw::Collider* collider = _collider.Get()) {
    collider->SetEnabled(true);
  }
  if (sw::Rigidbody* body = _rigidbody.Get()) {
    body->SetKinematic(false);
  }
}
