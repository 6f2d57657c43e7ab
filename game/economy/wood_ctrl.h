#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

#include <cstdint>
#include <memory>

// One wood piece. It names its owner by character id (0: a free, grey piece anyone may take) and
// shows the owner's colour. Whether a stack can pick it up at all is its physics layer: a piece
// is put on the "Default" layer whenever it is cleaned and moves to the "Wood" layer, the layer
// the stacks' pick-up query looks at, by a delayed call: 0.5 s after it leaves the pool, 2 s after
// it is dropped. The layers are looked up by name when the piece wakes. The game never destroys a
// piece; the pool takes it back.
class WoodCtrl final : public sw::Component {
 public:
  static constexpr const char* kIdleLayerName = "Default";
  static constexpr const char* kPickLayerName = "Wood";
  static constexpr float kPoolOpenDelay = 0.5f;
  static constexpr float kDropOpenDelay = 2.0f;

  // Finds the renderer, body and collider on the piece or below it, and the grey material.
  void Awake() override;

  // Takes owner `id` and shows its colour (entry `id` of the match controller's materials).
  void SetWood(int id);
  // Drops the piece: a free piece under `parent`, pickable 2 s later.
  void SetWood(sw::Transform& parent);
  // Makes the piece free under `parent` (world pose kept): scale 1, the idle layer, id 0, grey,
  // collider on. `selfMaterial` keeps the last owner's colour.
  void CleanWoodDate(sw::Transform& parent);
  // After `time` seconds of game time the piece moves to the pick-up layer. The wait dies with
  // the piece's deactivation.
  void Open(float time);
  // Collider off, body kinematic.
  void CloseCollider();
  // Collider on, body dynamic.
  void OpenCollider();

  sw::Collider* collider() const { return _collider.Get(); }
  sw::Rigidbody* rigidbody() const { return _rigidbody.Get(); }
  sw::MeshRenderer* meshRenderer() const { return _renderer.Get(); }
  // The layer a piece lies on while a stack may pick it up (-1 before it wakes, or when the scene
  // names no such layer).
  int pickLayer() const { return _pickLayer; }

  int32_t id = 0;
  std::shared_ptr<sw::Material> selfMaterial;

 private:
  void Find();

  std::shared_ptr<sw::Material> _grayMaterial;
  sw::Ref<sw::MeshRenderer> _renderer;
  sw::Ref<sw::Rigidbody> _rigidbody;
  sw::Ref<sw::Collider> _collider;
  bool _found = false;
  int _idleLayer = -1;  // -1: the scene names no such layer, and the piece keeps its own
  int _pickLayer = -1;
  // The pending layer switch: the game time it is due at, and a serial so that a switch asked
  // for before the piece was cleaned again never lands.
  double _openAt = 0.0;
  uint32_t _openSerial = 0;
};
