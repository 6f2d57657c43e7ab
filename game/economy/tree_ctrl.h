#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/data/template_ref.h"
#include "engine/fx/particle_system.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/tween/tweens.h"

#include <cstdint>
#include <vector>

// A tree of one owner, built from log segments: its direct children, cut from the last to the
// first. A cut lands 0.2 s after it is asked for: one segment hides, the tree shakes, the chip
// burst plays and a handful of pieces fly out around the tree in the owner's colour (4 to 6 for
// the player's trees, 2 to 4 for the rivals'). When the last segment goes the collider turns off
// and the listeners of `disappearEvent` are told once; 30 s later the tree grows back whole.
// A cut that lands while no segment stands changes nothing.
class TreeCtrl : public sw::Component {
 public:
  static constexpr float kCutDelay = 0.2f;
  static constexpr float kThrowTime = 0.2f;
  static constexpr float kThrowHeight = 0.3f;
  static constexpr float kGrowTime = 0.5f;
  static constexpr float kPunchTime = 0.3f;

  void Awake() override;
  // The regrowth countdown.
  void Update() override;

  // Asks for a cut that lands 0.2 s later; returns the segments standing now.
  int CutTree();
  // The last segment is gone: collider off, listeners told once and dropped.
  void TreeDisappear();

  // Read by characters, the tests and the autoplayer.
  int NowQ() const { return _nowQ; }
  bool IsStanding() const { return _nowQ > 0 && _collider && _collider->enabled(); }
  bool IsStartTimer() const { return isStartTimer; }
  sw::GameObject* Segment(int index) const { return _childs[static_cast<size_t>(index)].Get(); }
  sw::ParticleSystem* Explosion() const { return _explosion.Get(); }

  // Editor-set.
  int32_t id = 0;
  sw::TemplateRef explosionTemplate;
  // Added to at run time (rivals that target this tree).
  sw::ActionList disappearEvent;

 private:
  // The cut landing.
  void CreateWood();
  void RecoverTree();
  void PlaceSegments();

  sw::Ref<sw::ParticleSystem> _explosion;
  sw::Ref<sw::Collider> _collider;
  std::vector<sw::Ref<sw::GameObject>> _childs;
  std::vector<sw::Vec3> _childPos;
  int32_t _quantity = 0;
  int32_t _nowQ = 0;
  float _recoverTime = 30.0f;
  float timer = 0.0f;
  bool isStartTimer = false;
  sw::TweenHandle _punch;
  sw::Vec3 _punchFrom{1.0f};
};
