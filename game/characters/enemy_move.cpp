#include "game/characters/enemy_move.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "game/characters/animator_ctrl.h"
#include "game/characters/player_move.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/economy/tree_ctrl.h"
#include "game/framework/delay_to_invoke.h"
#include "game/framework/game_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/match_view.h"
#include "game/ui/game_panel.h"

#include <algorithm>

namespace {

const bool kRegistered = [] {
  MoveCtrl::CharacterFields(sw::Fields<EnemyMove>("EnemyMove"));
  return true;
}();

// How far a walking rival must get within kStillTime before it counts as standing still.
constexpr float kStillDistance = 0.5f;
constexpr float kStillTime = 3.0f;

sw::Vec3 Flat(const sw::Vec3& v) {
  return {v.x, 0.0f, v.z};
}

}  // namespace

TowerCtrl* EnemyMove::TargetTower() const {
  return _targetTower.Get();
}

void EnemyMove::SetTargetTower(TowerCtrl* tower) {
  _targetTower = tower;
  _homeTower = tower;
}

TowerCtrl* EnemyMove::HomeTower() const {
  return _homeTower.Get();
}

TreeCtrl* EnemyMove::TargetTree() const {
  return _targetTree.Get();
}

void EnemyMove::Awake() {
  MoveCtrl::Awake();
  scene().System<MatchBoard>().rivals.Add(*this);
  _treeList.clear();
  if (PlayerWoodCtrl* stack = _playerWoodCtrl.Get()) {
    stack->moveAction.Add(sw::Action(this, &EnemyMove::MoveToTower));
  }
  if (GamePanel* panel = _gamePanel.Get()) {
    panel->ShowRivalName(NameLabel());
  }
  _fallAction = [this] { WhenFall(); };
}

void EnemyMove::OnStartGame() {
  if (sw::GameObject* level = gameObject().parent()) {
    _towerManager = level->GetComponentInChildren<TowerManager>();
  }
  MoveCtrl::OnStartGame();
  SetTargetTrans();
}

void EnemyMove::SetTargetTrans() {
  if (!isStart) {
    return;
  }
  sw::GameObject* target = nullptr;
  const char* kind = "tree";
  if (isToTower && _targetTower) {
    target = &_targetTower->gameObject();
    kind = "tower";
  } else {
    // A tree that vanished while another was the target can still be listed: it is passed over,
    // or the rival would walk to a stump it cannot touch.
    while (!_treeList.empty() && !IsStanding(_treeList.back().Get())) {
      _treeList.pop_back();
    }
    if (_treeList.empty()) {
      RayForCircle(kSearchRadius);
      if (_treeList.empty()) {
        WaitForTrees();
        return;
      }
    }
    _targetTree = _treeList.back();
    ListenTo(*_targetTree);
    target = &_targetTree->gameObject();
  }
  _isWaiting = false;
  _targetTrans = target;
  const sw::Vec3 at = target->transform().position();
  _targetPoint = {at.x, transform().position().y, at.z};
  _animSpeed = 1.0f;
  if (_animatorCtrl) {
    _animatorCtrl->Run(1.0f);
  }
  if (sw::Trace::enabled()) {
    sw::Trace::Event("target", {{"id", id}, {"kind", kind}});
  }
}

void EnemyMove::WaitForTrees() {
  // Every own tree is down or growing back. Wood it carries goes to its tower first. Empty-handed
  // it walks round its grove, from stump to stump, and looks again every second: walking on
  // towards the old target would press it against its tower, and standing would leave it idle
  // for as long as the regrowth takes.
  if (!isToTower && _playerWoodCtrl && _playerWoodCtrl->WoodNum() > 0) {
    MoveToTower();
    if (isToTower) {
      SetTargetTrans();
      return;
    }
  }
  if (!_isWaiting) {
    _isWaiting = true;
    _patrolTarget = nullptr;
  }
  if (!_patrolTarget) {
    NextStump();
  }
  if (!_isRetryPending) {
    _isRetryPending = true;
    Invoke(
        [this] {
          _isRetryPending = false;
          if (_isWaiting) {
            SetTargetTrans();
          }
        },
        kTreeRetryTime);
  }
}

void EnemyMove::NextStump() {
  // The farthest of its stumps out of reach, so that the walk crosses the grove; none when it
  // has no other stump: it stands.
  sw::GameObject* level = gameObject().parent();
  const sw::Vec3 at = transform().position();
  TreeCtrl* farthest = nullptr;
  float best = -1.0f;
  if (level != nullptr) {
    level->VisitComponents(false, [&](sw::Component& c) {
      auto* tree = dynamic_cast<TreeCtrl*>(&c);
      if (tree != nullptr && tree->id == id && !tree->IsStanding()) {
        const float d = glm::length(Flat(tree->transform().position() - at));
        if (d > kStumpReach && d > best) {
          best = d;
          farthest = tree;
        }
      }
      return true;
    });
  }
  _patrolTarget = farthest;
  if (farthest == nullptr) {
    if (_animatorCtrl) {
      _animatorCtrl->Run(0.0f);
    }
    return;
  }
  _targetTrans = &farthest->gameObject();
  const sw::Vec3 p = farthest->transform().position();
  _targetPoint = {p.x, at.y, p.z};
  if (_animatorCtrl) {
    _animatorCtrl->Run(1.0f);
  }
}

void EnemyMove::RayForCircle(float radius) {
  const auto fresh = static_cast<std::ptrdiff_t>(_treeList.size());
  for (TreeCtrl* tree : OwnTreesWithin(radius)) {
    const bool known = std::any_of(_treeList.begin(), _treeList.end(),
                                   [tree](const sw::Ref<TreeCtrl>& t) { return t.Get() == tree; });
    if (!known) {
      _treeList.emplace_back(tree);
    }
  }
  // The physics query returns what it finds in the order of its own bookkeeping, which changes
  // with the number of physics steps run so far: at another frame rate the rival would set out
  // for another tree. The newly found are listed farthest first, so the nearest is taken first.
  const sw::Vec3 at = transform().position();
  std::sort(_treeList.begin() + fresh, _treeList.end(),
            [&at](const sw::Ref<TreeCtrl>& a, const sw::Ref<TreeCtrl>& b) {
              return MoveCtrl::NearerTree(*b, *a, at);
            });
}

void EnemyMove::FixedUpdate() {
  if (isObstacle && sw::Time::fixedTime() >= _obstacleUntil) {
    isObstacle = false;  // it steers towards its target again
  }
  WatchStill();
  WatchStall();
  // Cutting goes on after the end of the match, until the tree has vanished.
  if (isCutTree && _cuts.Due(sw::Time::fixedTime())) {
    CutOne();
  }
  if (!isStart || isCutTree) {
    return;
  }
  if (_isWaiting) {
    // Round the grove: the next stump once this one is reached.
    if (_patrolTarget && glm::length(Flat(_patrolTarget->transform().position() -
                                          transform().position())) <= kStumpReach) {
      NextStump();
    }
    if (!_patrolTarget) {
      if (_rigidbody) {
        _rigidbody->SetVelocity(sw::Vec3(0.0f));
      }
      return;
    }
  }
  const float step = sw::Time::fixedDeltaTime();
  sw::Transform& self = transform();
  if (_rigidbody) {
    _rigidbody->SetVelocity(self.forward() * MoveSpeed);
  }
  if (_animSpeed < 1.0f) {
    _animSpeed = 1.0f;
    if (_animatorCtrl) {
      _animatorCtrl->Run(1.0f);
    }
  }
  if (!isObstacle) {
    TurnTowards(_targetPoint - self.position(), step);
  }
  if (!isToTower && !_isWaiting && _targetTrans &&
      glm::distance(self.position(), _targetTrans->transform().position()) <= attackDis) {
    StartCut();
  }
}

void EnemyMove::StartCut() {
  TreeCtrl* tree = _targetTree.Get();
  if (tree == nullptr) {
    // Nothing to cut: the rival carried only picked-up wood to its tower and was knocked down
    // next to it.
    return;
  }
  if (!IsStanding(tree)) {
    // A stump raises no disappearEvent until it has grown back and been cut down again, so a
    // rival cutting it would stand there for good.
    DropTargetTree();
    return;
  }
  isCutTree = true;
  _cuts.Cut(sw::Time::fixedTime());
  StartCutTree(*tree);
}

void EnemyMove::ListenTo(TreeCtrl& tree) {
  // A tree chosen again (found anew, or touched on the walk to it) must not report its vanishing
  // twice: the second notice would drop the tree chosen after it.
  const sw::Action notice(this, &EnemyMove::ChangTarget);
  tree.disappearEvent.RemoveLast(notice);
  tree.disappearEvent.Add(notice);
}

void EnemyMove::CutOne() {
  TreeCtrl* tree = _targetTree.Get();
  if (tree == nullptr || !IsStanding(tree)) {
    DropTargetTree();
    return;
  }
  _cuts.Cut(sw::Time::fixedTime());
  StartCutTree(*tree);
}

void EnemyMove::ChangTarget() {
  isCutTree = false;
  std::erase_if(_treeList, [this](const sw::Ref<TreeCtrl>& t) { return t == _targetTree; });
  SetTargetTrans();
}

void EnemyMove::DropTargetTree() {
  // The same as the tree's own notice that it vanished.
  ChangTarget();
}

bool EnemyMove::IsStanding(const TreeCtrl* tree) {
  return tree != nullptr && tree->IsStanding();
}

void EnemyMove::MoveToTower() {
  if (isToTower) {
    return;
  }
  // A new run to a tower: it goes to its own, claimed once, unless the race sends it to the
  // player's.
  if (!_towerManager) {
    if (sw::GameObject* level = gameObject().parent()) {
      _towerManager = level->GetComponentInChildren<TowerManager>();
    }
  }
  TowerManager* manager = _towerManager.Get();
  if (!_homeTower && manager != nullptr) {
    _homeTower = manager->GetTower(transform().position());
  }
  if (!_homeTower) {
    // A level without towers: nowhere to deliver.
    return;
  }
  TowerCtrl* contested = manager != nullptr ? manager->ContestFor(id) : nullptr;
  TowerCtrl* run = contested != nullptr ? contested : _homeTower.Get();
  if (run != _targetTower.Get()) {
    _targetTower = run;
    if (sw::Trace::enabled()) {
      sw::Trace::Event("claim", {{"id", id}, {"tower", manager->IndexOf(run)}});
    }
  }
  isToTower = true;
}

void EnemyMove::OnCollisionEnter(const sw::Collision& collision) {
  MoveCtrl::OnCollisionEnter(collision);
  sw::GameObject* other =
      collision.collider != nullptr ? &collision.collider->gameObject() : collision.gameObject;
  if (other == nullptr) {
    return;
  }
  if (other->CompareTag("Tower")) {
    _pressUntil = sw::Time::timeAsDouble() + kTowerPressTime;
    StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this] {
          isToTower = false;
          SetTargetTrans();
        },
        kTowerPressTime));
  } else if (other->CompareTag("Tree")) {
    TreeCtrl* tree = other->GetComponent<TreeCtrl>();
    if (tree == nullptr) {
      return;
    }
    if (tree->id != id) {
      MarkObstacle();
    } else if (isCutTree) {
      return;
    } else {
      _targetTree = tree;
      StartCut();
      ListenTo(*tree);
    }
  } else if (other->CompareTag("Player")) {
    MarkObstacle();
  }
  // Any contact while it keeps clear of an obstacle turns it away again.
  if (isObstacle) {
    TurnAway();
  }
}

void EnemyMove::MarkObstacle() {
  // The 7 s count from the first contact; later ones within them do not lengthen them.
  if (!isObstacle) {
    isObstacle = true;
    _obstacleUntil = sw::Time::fixedTime() + kObstacleTime;
  }
}

void EnemyMove::TurnAway() {
  // A contact while it still turns away changes nothing: restarting the turn from where it has
  // got to would send two rivals that touch round each other, meeting again and again.
  const double now = sw::Time::fixedTime();
  if (now < _turnUntil) {
    return;
  }
  _turnUntil = now + kObstacleTurnTime;
  const sw::Vec3 turned = transform().localEulerAngles() + sw::Vec3(0.0f, kObstacleTurn, 0.0f);
  sw::Tweens::Rotate(transform(), turned, kObstacleTurnTime);
}

void EnemyMove::WatchStall() {
  // A rival walks along its facing and steers towards its target: with the target behind
  // something untagged, or behind the tower it has just pressed against, it would walk on the
  // spot. Getting nowhere for a while counts as touching an obstacle.
  const double now = sw::Time::timeAsDouble();
  const sw::Vec3 at = transform().position();
  const bool walking = isStart && !isCutTree && (!_isWaiting || _patrolTarget) &&
                       now >= _pressUntil && now >= _recoverUntil;
  const sw::Vec3 moved = Flat(at - _stallFrom);
  if (!walking || glm::dot(moved, moved) > kStillDistance * kStillDistance) {
    _stallFrom = at;
    _stallSince = now;
    return;
  }
  if (now - _stallSince >= kStallTime) {
    MarkObstacle();
    TurnAway();
    _stallFrom = at;
    _stallSince = now;
  }
}

void EnemyMove::WhenFall() {
  if (isCutTree) {
    isCutTree = false;
  } else if (isToTower) {
    isToTower = false;
  }
  _recoverUntil = sw::Time::timeAsDouble() + kFallRecoverTime;
  Invoke([this] { SetTargetTrans(); }, kFallRecoverTime);
}

void EnemyMove::OnEnd() {
  MoveCtrl::OnEnd();
  EndStill();
  isStart = false;
  if (_animatorCtrl) {
    _animatorCtrl->Run(0.0f);
  }
}

void EnemyMove::ClimbEnd() {
  sw::GameObject* level = gameObject().parent();
  PlayerMove* player = level != nullptr ? level->GetComponentInChildren<PlayerMove>() : nullptr;
  if (player != nullptr) {
    const sw::Vec3 playerAt = player->transform().position();
    GameManager* manager = GameManager::instance(scene());
    if (manager != nullptr && manager->mainCamera) {
      sw::Tweens::LookAt(manager->mainCamera->transform(),
                         (transform().position() + playerAt) * 0.5f, 0.1f);
    }
    if (_animatorCtrl) {
      _animatorCtrl->Shoot();
    }
    transform().LookAt({playerAt.x, transform().position().y, playerAt.z});
    const sw::Vec3 turned = transform().eulerAngles() + sw::Vec3(0.0f, 90.0f, 0.0f);
    sw::Ref<PlayerMove> target = player;
    sw::Tweens::Rotate(transform(), turned, 0.2f).OnComplete(*this, [this, target] {
      sw::GameObject* bowObject = bow.Get();
      if (bowObject == nullptr || bowObject->childCount() == 0 || !target) {
        return;
      }
      sw::GameObject* arrow = bowObject->GetChild(0);
      arrow->SetParent(nullptr, true);
      scene().Destroy(arrow, 1.8f);
      sw::Tweens::Move(arrow->transform(),
                       target->transform().position() + sw::Vec3(0.0f, 0.5f, 0.0f), 0.2f);
    });
  }
  if (LevelManager* levels = LevelManager::instance(scene())) {
    levels->LevelFailed();
  }
}

void EnemyMove::WatchStill() {
  // Counts spells in which a walking rival gets nowhere: not while it cuts, presses against a
  // tower or gets up from a fall, which are meant to keep it in place.
  const double now = sw::Time::timeAsDouble();
  // A rival waiting for its trees to grow back counts: it has nothing to do.
  const bool walking = isStart && !isCutTree && now >= _pressUntil && now >= _recoverUntil;
  const sw::Vec3 at = transform().position();
  if (!walking) {
    EndStill();
    _stillFrom = at;
    _stillSince = now;
    return;
  }
  const sw::Vec3 moved = Flat(at - _stillFrom);
  if (glm::dot(moved, moved) > kStillDistance * kStillDistance) {
    EndStill();
    _stillFrom = at;
    _stillSince = now;
  }
}

void EnemyMove::EndStill() {
  const double spell = sw::Time::timeAsDouble() - _stillSince;
  if (_stillSince >= 0.0 && spell > kStillTime) {
    if (sw::Trace::enabled()) {
      sw::Trace::Event("still", {{"id", id}, {"seconds", spell}});
    }
  }
  _stillSince = sw::Time::timeAsDouble();
}
