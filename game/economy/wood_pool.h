#pragma once

#include "engine/core/transform.h"
#include "engine/data/template_ref.h"
#include "engine/math/math.h"
#include "game/framework/manager_base.h"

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

  // The scene's pool if it has one; unlike instance(), never makes one (the end of the run).
  static WoodPool* Existing();

  // Idle pieces waiting in the pool.
  int IdleCount() const { return static_cast<int>(_woodStack.size()); }

  // Editor-set: the piece template.
  sw::TemplateRef wood;

 private:
  std::vector<sw::Ref<WoodCtrl>> _woodStack;
};
