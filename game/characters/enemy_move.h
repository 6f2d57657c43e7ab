#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/characters/cut_cadence.h"
#include "game/characters/move_ctrl.h"

#include <vector>

class TowerCtrl;
class TowerManager;
class TreeCtrl;

// A rival: a character that races the player by a few fixed rules instead of a planner.
//
// - It knows only its own trees, found within 20 units; it walks to the last one found (each
//   search lists what it finds farthest first, so the nearest comes last), cuts it once it
//   touches it or comes within 1.3 units of it, and cuts it again every second until the tree
//   vanishes; then it takes the next one.
// - Once its stack holds ten pieces it claims a tower of its own, once for the whole match (the
//   free one nearest to it that is not the player's, see TowerManager), and walks there at its
//   next choice of target; it presses against the tower for 4 s while the tower takes its wood,
//   then goes back to its trees. Only the leading rival, and only while the player leads it by a
//   margin, makes its next run to the player's tower instead.
// - Touching another character or another character's tree turns it away by 160 degrees over
//   2 s, and it does not steer towards its target for 7 s; any contact in those 7 s turns it
//   again, but a contact while it still turns away changes nothing.
// - Knocked down, it drops what it was doing and chooses again 0.5 s later.
// - When the match ends it stops; if it filled a tower it climbs it, turns to the player and
//   shoots, and the match is lost.
//
// It always walks along its own facing at MoveSpeed and turns gradually towards its target point;
// it never stops at a target by itself. Its display name is shown in a label over its head.
class EnemyMove : public MoveCtrl {
 public:
  // Search radius for own trees.
  static constexpr float kSearchRadius = 20.0f;
  static constexpr float kCutInterval = 1.0f;
  static constexpr float kTowerPressTime = 4.0f;
  static constexpr float kObstacleTurn = 160.0f;
  static constexpr float kObstacleTurnTime = 2.0f;
  static constexpr float kObstacleTime = 7.0f;
  static constexpr float kFallRecoverTime = 0.5f;
  // How often a rival without a standing tree looks again.
  static constexpr float kTreeRetryTime = 1.0f;
  // A walking rival that gets nowhere for this long turns away as from an obstacle.
  static constexpr float kStallTime = 1.0f;
  // A stump this near is reached on the walk round the grove.
  static constexpr float kStumpReach = 1.5f;

  // Creation set-up.
  void Awake() override;
  void OnStartGame() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const sw::Collision& collision) override;
  void OnEnd() override;
  // The shot at the player once this rival has climbed its tower.
  void ClimbEnd() override;

  // The tower this rival delivers to on its run: its own tower, or the player's when the race
  // sends it there. Towers take its wood only there.
  TowerCtrl* TargetTower() const;
  // A rival is served only at the tower it delivers to.
  bool ServedAt(const TowerCtrl& tower) const override { return TargetTower() == &tower; }
  // Sets its own tower and the run's.
  void SetTargetTower(TowerCtrl* tower);
  // Its own tower, claimed once, when its stack first holds ten pieces.
  TowerCtrl* HomeTower() const;

  // Appends every own tree that stands within `radius` and is not known yet, the farthest
  // first.
  void RayForCircle(float radius);

  // The stack's listener: every physics step in which it holds ten pieces or more. The first call
  // of a run chooses the run's tower.
  void MoveToTower();
  // The next cut, every second while the rival cuts.
  void CutOne();
  // A tree this rival listens to has vanished.
  void ChangTarget();
  // The knock-down reaction.
  void WhenFall();
  // The target choice: the claimed tower while the rival is to deliver, else the last own tree
  // known (searching when none is known). With nothing to choose everything stays as it was.
  void SetTargetTrans();

  // Read by the tests and the match statistics.
  bool IsWaiting() const { return _isWaiting; }
  bool IsToTower() const { return isToTower; }
  bool IsObstacle() const { return isObstacle; }
  bool IsCutTree() const { return isCutTree; }
  TreeCtrl* TargetTree() const;
  // The object steered to and measured against: a tree or the tower.
  sw::GameObject* TargetTrans() const { return _targetTrans.Get(); }
  // The point it steers to: its target's position at the rival's own height.
  const sw::Vec3& TargetPoint() const { return _targetPoint; }
  const std::vector<sw::Ref<TreeCtrl>>& TreeList() const { return _treeList; }

 private:
  void StartCut();
  // Listens to the tree's vanishing, once however often the tree is chosen.
  void ListenTo(TreeCtrl& tree);
  // Ends a cut whose tree is gone or no longer stands, and chooses again.
  void DropTargetTree();
  static bool IsStanding(const TreeCtrl* tree);
  // Something in the way: no steering for 7 s from the first contact.
  void MarkObstacle();
  // The obstacle reaction: 160 degrees over 2 s; nothing while it still turns.
  void TurnAway();
  void WatchStall();
  // No own tree stands within reach: deliver what it carries, else walk round its stumps, and
  // search again shortly.
  void WaitForTrees();
  // The next stump of the walk round the grove (none when it has no trees: it stands).
  void NextStump();
  // The match statistics' watch on a rival that walks but gets nowhere.
  void WatchStill();
  void EndStill();

  float attackDis = 1.3f;
  float _animSpeed = 0.0f;
  sw::Vec3 _targetPoint{0.0f};
  sw::Ref<sw::GameObject> _targetTrans;
  sw::Ref<TowerCtrl> _targetTower;
  sw::Ref<TowerCtrl> _homeTower;
  sw::Ref<TreeCtrl> _targetTree;
  std::vector<sw::Ref<TreeCtrl>> _treeList;
  sw::Ref<TowerManager> _towerManager;
  CutCadence _cuts{kCutInterval};
  bool isToTower = false;
  bool isObstacle = false;
  bool isCutTree = false;
  bool _isWaiting = false;
  sw::Ref<TreeCtrl> _patrolTarget;
  bool _isRetryPending = false;

  // Until when the rival presses against a tower, or gets up from a fall: it is meant to stay
  // in place then.
  double _pressUntil = 0.0;
  // Physics times: until when it turns away from an obstacle, and until when it does not steer.
  double _turnUntil = -1.0;
  double _obstacleUntil = -1.0;
  double _recoverUntil = 0.0;
  sw::Vec3 _stallFrom{0.0f};
  double _stallSince = 0.0;
  sw::Vec3 _stillFrom{0.0f};
  double _stillSince = -1.0;
};
