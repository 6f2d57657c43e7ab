#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/data/component_fields.h"
#include "engine/math/math.h"
#include "engine/physics/rigidbody.h"
#include "game/economy/tower_carrier.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sw {
class Collider;
}

class AnimatorCtrl;
class GamePanel;
class PlayerWoodCtrl;
class TreeCtrl;

// The base of every character in a match, the player's and the rivals'. It finds the character's
// companions once, ties the character to the match states, holds it at its ground height while it
// plays, knocks it down when it bumps into someone carrying more wood (not again until it is
// up), holds an arrow that strikes
// it at its head, turns it to a tree for a cut, and plays the winner's ladder climb. It also holds
// what the player and the rivals do alike: the name label over the head, the search for the
// character's own trees, the turning rule, and (with CutCadence) the rhythm of repeated cuts.
// Walking, target choice and cutting decisions belong to the subclasses.
//
// Hooks: OnStartGame, OnFail, OnSuccess and OnEnd are registered on their states when the
// character first comes into play; OnStartGame and OnEnd remove their own registration, so a
// character reacts to the first entry of each only. Every registration, delayed call and tween is
// bound to the character and is skipped once the character is destroyed with its level.
class MoveCtrl : public TowerCarrier {
 public:
  // Seconds an arrow stays at the head attachment point.
  static constexpr float kArrowHoldTime = 1.5f;
  // Knock-back: distance straight back, and its duration.
  static constexpr float kFallBackDistance = 2.0f;
  static constexpr float kFallBackTime = 0.4f;
  // A knocked-down character is down for as long as its fall plays (1.35 s, left at 97 %) and
  // cannot be knocked down again until it is up: two characters that keep touching would
  // otherwise knock the emptier one down at every touch.
  static constexpr float kDownTime = 1.3f;

  // Creation set-up (subclasses run the base first).
  void Awake() override;
  // Hook registration, once, before the character's first frame.
  void Start() override;
  // Height hold.
  void Update() override;
  // The name label follows the head.
  void LateUpdate() override;

  virtual void OnSuccess();
  virtual void OnFail();
  virtual void OnStartGame();
  virtual void OnEnd();
  // The knock-down rule and the arrow hit.
  void OnCollisionEnter(const sw::Collision& collision) override;
  // Runs once, when the ladder climb is over.
  virtual void ClimbEnd();

  // Turns the character to the tree at once, plays the chop and requests one cut; returns what
  // the tree's CutTree returns.
  int StartCutTree(TreeCtrl& treeCtrl);
  // The 1.6 s climb of the tower's owner: to trans[0] (foot of the ladder), up to trans[1], onto
  // trans[2]; then the bow shows, the axe hides and ClimbEnd runs. Needs three waypoints.
  void ClimbTower(const std::vector<sw::Ref<sw::GameObject>>& trans) override;
  int32_t CarrierId() const override { return id; }

  bool playing() const { return isStart; }
  // Knocked down and not up again.
  bool IsDown() const { return sw::Time::fixedTime() < _downUntil; }

  // How fast a character turns to where it heads: each second of turning closes ten times the
  // gap (at most all of it in one go).
  static constexpr float kTurnRate = 10.0f;
  // The facing after `seconds` of turning from `facing` towards `direction`, about the vertical
  // axis only; `facing` itself when the direction has no length on the ground.
  static sw::Quat TurnedTowards(const sw::Quat& facing, const sw::Vec3& direction, float seconds);

  // The character's name label on the game panel: 0 is the player's, then the rivals' by id.
  int NameLabel() const { return id - 1; }

  // Adds the editor-set fields every character has to a subclass's registration:
  // `MoveCtrl::CharacterFields(sw::Fields<EnemyMove>("EnemyMove"))`.
  template <class T>
  static sw::Fields<T> CharacterFields(sw::Fields<T> fields) {
    fields.Field("id", &MoveCtrl::id, {.min = 0, .max = 4})
        .Field("nameTrans", &MoveCtrl::nameTrans)
        .Field("MoveSpeed", &MoveCtrl::MoveSpeed, {.min = 0})
        .Field("bow", &MoveCtrl::bow)
        .Field("ax", &MoveCtrl::ax)
        .Field("headBond", &MoveCtrl::headBond);
    return fields;
  }

  int32_t id = 0;
  sw::Ref<sw::GameObject> nameTrans;  // a point above the head, for the name label
  float MoveSpeed = 1.0f;       // units a second: the player's at full deflection, a rival's walk
  sw::Ref<sw::GameObject> bow;  // inactive during play; its first child is its arrow
  sw::Ref<sw::GameObject> ax;
  sw::Ref<sw::GameObject> headBond;  // where an arrow that strikes the character is held

 protected:
  // The knock-down: 2 units straight back in 0.4 s, the stack dropped, the fall played.
  void KnockDown();
  // Places the name label over nameTrans.
  void PlaceNameLabel();
  // Every own tree (a tree with this character's id) whose collider reaches within `radius` of
  // the character, in the order the physics query returns them. The list is reused by the next
  // search.
  const std::vector<TreeCtrl*>& OwnTreesWithin(float radius);
  // The order in which trees are taken: `a` before `b` when it stands nearer to `from` on the
  // ground, and for trees equally near, by position (x, then z). A total order, so that the
  // choice never depends on the order a physics query happens to list them in.
  static bool NearerTree(const TreeCtrl& a, const TreeCtrl& b, const sw::Vec3& from);
  // Turns the character by `seconds` of the turning rule.
  void TurnTowards(const sw::Vec3& direction, float seconds);

  std::function<void()> _fallAction;
  sw::Ref<PlayerWoodCtrl> _playerWoodCtrl;
  sw::Ref<AnimatorCtrl> _animatorCtrl;
  sw::Ref<sw::Rigidbody> _rigidbody;
  sw::Ref<GamePanel> _gamePanel;
  bool isStart = false;

 private:
  void ArrowHit(sw::GameObject& arrow);

  float _high = 0.0f;
  double _downUntil = -1.0;  // physics time at which the last knock-down is over
  bool _hooksRegistered = false;
  int _treeMask = 0;  // the trees' layer, resolved by name when the character wakes
  // Reused by the tree search, so that steady play does not allocate.
  std::vector<sw::Collider*> _hits;
  std::vector<TreeCtrl*> _ownTrees;
};
