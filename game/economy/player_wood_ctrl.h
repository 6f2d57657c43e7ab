#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/fx/particle_system.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"

#include <cstdint>
#include <vector>

class WoodCtrl;

// The wood a character carries on its back. Every physics step it pulls in pickable pieces within 3
// units that are its owner's or grey, and lays them in two columns under `woodParent`: piece k
// at (floor(k/2) * high, 0, (k mod 2) * width), scale 0.8. A piece counts from the moment it has
// landed. A gate multiplies the stack at once, a tower takes its top piece, a fall drops the
// whole stack as grey pieces, and the winner's stack is hidden. Pieces still carried when the
// stack is destroyed go back to the pool.
class PlayerWoodCtrl final : public sw::Component {
 public:
  static constexpr float kPickRadius = 3.0f;
  static constexpr float kFlyTime = 0.2f;
  static constexpr int kMoveActionCount = 10;
  // The column shows at most this many layers: a stack of a hundred would hide the character
  // and a third of the view. Pieces above it lie on the top layer; the count over the stack
  // tells how many there are.
  static constexpr int kShownLayers = 20;

  void Awake() override;
  // The pick-up pass, once a physics step: the same at any frame rate.
  void FixedUpdate() override;
  // Hands the carried pieces back to the pool when the stack is destroyed with its level.
  void OnDisable() override;

  int Id() const { return _id; }
  void Id(int id) { _id = id; }
  // Pieces that have landed on the stack.
  int WoodNum() const { return static_cast<int>(_woodStack.size()); }

  // Takes every pickable piece of the owner or grey within `radius`; returns the query result.
  const std::vector<sw::Collider*>& RayForCircle(float radius);
  // The top piece, off the stack (still under the anchor, collider off), or null when empty.
  WoodCtrl* GetWoodCtrl();
  // Drops every piece as a free grey piece under the grandparent of this object.
  void ToFall();
  // Grows the stack to `multiple` times its count at once; nothing on an empty stack. With
  // `maxStack` above 0 the stack grows to at most that many pieces (never shrinks).
  void MultWood(int multiple, int maxStack = 0);
  // Hides the anchor and everything on it; the count stays.
  void EndGame();

  // The slot of the next piece, and its column.
  const sw::Vec3& NowPos() const { return _nowPos; }
  int WNum() const { return _wNum; }
  WoodCtrl* PieceAt(int index) const;
  // Just over the top of the column as it shows (world space): where its count is written.
  sw::Vec3 TopPoint() const;

  // Editor-set.
  sw::Ref<sw::ParticleSystem> buff;
  sw::Ref<sw::GameObject> woodParent;
  float high = 0.25f;
  float width = 0.5f;
  // Called every physics step while the stack holds 10 pieces or more.
  sw::ActionList moveAction;

 private:
  // Lays a piece that is already a child of the anchor into the next slot.
  void Place(WoodCtrl& wood);
  void Land(WoodCtrl& wood);

  int32_t _id = 0;
  float _woodSize = 0.8f;
  sw::Vec3 _nowPos{0.0f};
  std::vector<sw::Ref<WoodCtrl>> _woodStack;
  int32_t _wNum = 0;
  std::vector<sw::Collider*> _hits;
  int _woodMask = 0;  // the pick-up layer, resolved by name when the stack wakes
};
