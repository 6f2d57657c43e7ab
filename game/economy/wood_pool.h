#pragma once

#include "engine/core/transform.h"
#include "engine/data/template_ref.h"
#include "engine/math/math.h"
#include "game/framework/manager_base.h"

#include <cstdint>
#include <vector>

class WoodCtrl;

// The scene's wood pool: idle pieces wait inactive under the pool's object and are handed out
// again, the one taken back last first. A piece is instantiated from `wood` only while the pool
// is empty; there is no upper limit.
class WoodPool : public ManagerBase<WoodPool> {
 public:
  // An active piece, pickable 0.5 s later. A reused piece comes out as it was taken back: grey,
  // id 0, layer 0, scale 1, collider on, child of the pool.
  WoodCtrl* GetWood();
  // The same, then parented to `parent` with its world pose kept.
  WoodCtrl* GetWood(sw::Transform& parent);
  // The same, then placed at world position `pos` with world Euler angles `angle` (degrees).
  WoodCtrl* GetWood(sw::Transform& parent, const sw::Vec3& pos, const sw::Vec3& angle);
  // Takes a piece back: cleaned under the pool, deactivated, on top of the idle pieces.
  void RecycleWood(WoodCtrl& woodCtrl);

  // The scene's pool (without an argument: the running scene's) if it has one; unlike
  // instance(), never makes one (the end of the run).
  static WoodPool* Existing();
  static WoodPool* Existing(sw::Scene& scene);

  // Idle pieces waiting in the pool.
  int IdleCount() const { return static_cast<int>(_woodStack.size()); }
  // Makes pieces until `count` wait idle in the pool, before play, so that a match takes every
  // piece from the pool; more are still made in play, while the pool is empty.
  void Fill(int count);
  // Every piece this pool made that still exists, in the pool or out of it, in the order made:
  // the loose pieces of a level are among them.
  const std::vector<sw::Ref<WoodCtrl>>& Pieces() const { return _made; }
  // Whether Pieces()[index] waits idle in the pool now (switched off under the pool: never a
  // loose piece), told without touching the piece.
  bool InPool(size_t index) const { return _idle[index] != 0; }

  // Editor-set: the piece template.
  sw::TemplateRef wood;
  // Editor-set: the idle pieces the pool holds before each level's play.
  int prefill = 0;

 private:
  WoodCtrl* Make();
  void MarkIdle(const WoodCtrl& piece, bool idle);

  std::vector<sw::Ref<WoodCtrl>> _woodStack;
  std::vector<sw::Ref<WoodCtrl>> _made;
  std::vector<uint8_t> _idle;  // one for each of _made
};
