/*
 * Carries out what a character does the same way whoever drives it. Awake looks up the companions
 * and records the ground height, and Start hangs the hooks on the match states. From then on
 * isStart gates the height hold: OnStartGame sets it, and ClimbTower clears it because the climb
 * has to leave that height. Contacts enter through OnCollisionEnter, which sorts them by tag into
 * a knock-down or an arrow hit. Falls and climbs run as tweens, so the calls that start them
 * return before the movement is over.
 */
#include "game/characters/move_ctrl.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/tween/tweens.h"
#include "game/characters/animator_ctrl.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tree_ctrl.h"
#include "game/framework/delay_to_invoke.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/game_panel.h"

#include <algorithm>
#include <cassert>

// The height held during play is the one the character has at this moment, so it must already
// stand at its ground height. Its id must be set too, since it is handed on to the wood stack
// here.
void MoveCtrl::Awake() {
  _animatorCtrl = gameObject().GetComponentInChildren<AnimatorCtrl>();
  _playerWoodCtrl = gameObject().GetComponentInChildren<PlayerWoodCtrl>();
  if (_playerWoodCtrl) {
    _playerWoodCtrl->Id(id);
  }
  _gamePanel = UIManager::GetPanel<GamePanel>(scene());
  _high = transform().position().y;
  _rigidbody = gameObject().GetComponent<sw::Rigidbody>();
  _treeMask = scene().layers().GetMask("Tree");
  PlaceNameLabel();
}

void MoveCtrl::Start() {
  if (_hooksRegistered) {
    return;
  }
  _hooksRegistered = true;
  GameStateManager::GetState<StartGameState>(scene())->AddEnterAction(
      StateEvent(this, &MoveCtrl::OnStartGame));
  GameStateManager::GetState<FailState>(scene())->AddEnterAction(
      StateEvent(this, &MoveCtrl::OnFail));
  GameStateManager::GetState<SuccessState>(scene())->AddEnterAction(
      StateEvent(this, &MoveCtrl::OnSuccess));
  GameStateManager::GetState<EndGameState>(scene())->AddEnterAction(
      StateEvent(this, &MoveCtrl::OnEnd));
}

void MoveCtrl::Update() {
  // Without this gate the hold would pull a climbing character back to the ground in every frame.
  if (isStart) {
    sw::Vec3 position = transform().position();
    if (position.y != _high) {
      position.y = _high;
      transform().SetPosition(position);
    }
  }
}

void MoveCtrl::LateUpdate() {
  PlaceNameLabel();
}

void MoveCtrl::PlaceNameLabel() {
  if (_gamePanel && nameTrans) {
    _gamePanel->SetNamePos(NameLabel(), nameTrans->transform().position());
  }
}

const std::vector<TreeCtrl*>& MoveCtrl::OwnTreesWithin(float radius) {
  _ownTrees.clear();
  sw::Physics::OverlapSphere(transform().position(), radius, _treeMask, _hits);
  // As much room as the hits have: a search that finds more own trees than any before then
  // allocates nothing.
  _ownTrees.reserve(_hits.capacity());
  for (sw::Collider* hit : _hits) {
    TreeCtrl* tree = hit->gameObject().GetComponent<TreeCtrl>();
    // The layer mask lets through the trees of all characters; the id picks out this one's.
    if (tree != nullptr && tree->id == id) {
      _ownTrees.push_back(tree);
    }
  }
  return _ownTrees;
}

// Squared distances order trees as the distances would, without a root. Seen from (0, 0), trees at
// (3, 4) and (5, 0) both give 25, so the smaller x decides and (3, 4) comes first.
bool MoveCtrl::NearerTree(const TreeCtrl& a, const TreeCtrl& b, const sw::Vec3& from) {
  const sw::Vec3 p = a.transform().position();
  const sw::Vec3 q = b.transform().position();
  const float dp = (p.x - from.x) * (p.x - from.x) + (p.z - from.z) * (p.z - from.z);
  const float dq = (q.x - from.x) * (q.x - from.x) + (q.z - from.z) * (q.z - from.z);
  if (dp != dq) {
    return dp < dq;
  }
  return p.x != q.x ? p.x < q.x : p.z < q.z;
}

sw::Quat MoveCtrl::TurnedTowards(const sw::Quat& facing, const sw::Vec3& direction, float seconds) {
  const sw::Vec3 flat(direction.x, 0.0f, direction.z);
  // The limit applies to the squared length: a direction of 0.0001 units or less on the ground
  // gives no usable heading.
  if (glm::dot(flat, flat) <= 1e-8f) {
    return facing;
  }
  // The share of the gap closed is seconds times kTurnRate: 0.02 s closes about a fifth, and 0.1 s
  // or more closes all of it.
  return sw::math::Nlerp(facing, sw::math::LookRotation(flat),
                         std::clamp(seconds * kTurnRate, 0.0f, 1.0f));
}

void MoveCtrl::TurnTowards(const sw::Vec3& direction, float seconds) {
  transform().SetRotation(TurnedTowards(transform().rotation(), direction, seconds));
}

void MoveCtrl::OnSuccess() {}

void MoveCtrl::OnFail() {}

void MoveCtrl::OnStartGame() {
  GameStateManager::GetState<StartGameState>(scene())->DelEnterAction(
      StateEvent(this, &MoveCtrl::OnStartGame));
  // An override that does not run this base version leaves isStart false, and with it the height
  // hold off.
  isStart = true;
}

void MoveCtrl::OnEnd() {
  GameStateManager::GetState<EndGameState>(scene())->DelEnterAction(
      StateEvent(this, &MoveCtrl::OnEnd));
}

void MoveCtrl::OnCollisionEnter(const sw::Collision& collision) {
  sw::GameObject& other =
      collision.collider != nullptr ? collision.collider->gameObject() : *collision.gameObject;
  if (other.CompareTag("Player")) {
    // Each side runs this rule, so only the one carrying fewer pieces falls; equal counts
    // knock nobody down, whoever ran into whom.
    const int own = _playerWoodCtrl ? _playerWoodCtrl->WoodNum() : 0;
    const PlayerWoodCtrl* theirs = other.GetComponentInChildren<PlayerWoodCtrl>();
    const int others = theirs != nullptr ? theirs->WoodNum() : 0;
    // With 3 pieces against 5, the side holding 3 falls here, while the other side's own call
    // finds 3 > 5 false. A missing stack counts as 0.
    if (others > own && !IsDown()) {
      KnockDown();
    }
  } else if (other.CompareTag("Row")) {
    ArrowHit(other);
  }
}

void MoveCtrl::ClimbEnd() {}

int MoveCtrl::StartCutTree(TreeCtrl& treeCtrl) {
  const sw::Vec3 tree = treeCtrl.transform().position();
  // Looking at the tree's x and z at the character's own height keeps it from tipping up or down.
  transform().LookAt(sw::Vec3(tree.x, transform().position().y, tree.z));
  _animatorCtrl->Cut();
  return treeCtrl.CutTree();
}

void MoveCtrl::ClimbTower(const std::vector<sw::Ref<sw::GameObject>>& trans) {
  assert(trans.size() >= 3 && "a climb needs the foot, the top and the standing point");
  isStart = false;
  // Kinematic, so that gravity and contacts do not work against the tweens that now move the
  // character.
  _rigidbody->SetKinematic(true);
  _animatorCtrl->Run(1.0f);
  sw::Trace::Event("climb", {{"id", id}, {"phase", "start"}});

  // Each waypoint is read when its step starts; a step starts when the named tween of the step
  // before completes. 0.5 + 1.0 + 0.1 s in all.
  sw::Transform& self = transform();
  sw::Tweens::Move(self, trans[0]->transform().position(), 0.5f);
  // The later waypoints are carried as handles: a copy of the list would allocate.
  const sw::Ref<sw::GameObject> top = trans[1];
  const sw::Ref<sw::GameObject> stand = trans[2];
  // The walk and this turn both last 0.5 s, and only the turn carries the next step. A longer walk
  // would still be running when the climb's move begins.
  sw::Tweens::Rotate(self, sw::Vec3(0.0f), 0.5f).OnComplete(*this, [this, top, stand] {
    _animatorCtrl->Climb();
    sw::Tweens::Move(transform(), top->transform().position(), 1.0f)
        .OnComplete(*this, [this, stand] {
          _animatorCtrl->Run(0.5f);
          sw::Tweens::Rotate(transform(), sw::Vec3(0.0f, 180.0f, 0.0f), 0.1f);
          sw::Tweens::Move(transform(), stand->transform().position(), 0.1f)
              .OnComplete(*this, [this] {
                _animatorCtrl->Run(0.0f);
                if (bow) {
                  bow->SetActive(true);
                }
                if (ax) {
                  ax->SetActive(false);
                }
                sw::Trace::Event("climb", {{"id", id}, {"phase", "end"}});
                // Comes last, so that an override finds the character in place with the bow and
                // axe already swapped.
                ClimbEnd();
              });
        });
  });
}

void MoveCtrl::KnockDown() {
  // Set in physics time, the clock IsDown compares against, so further contacts during the fall
  // are refused.
  _downUntil = sw::Time::fixedTime() + kDownTime;
  // Read before ToFall drops the stack, so that the trace reports what was carried.
  const int dropped = _playerWoodCtrl ? _playerWoodCtrl->WoodNum() : 0;
  const sw::Vec3 position = transform().position();
  const sw::Vec3 forward = transform().forward();
  sw::Tweens::Move(transform(), position - kFallBackDistance * forward, kFallBackTime);
  if (_playerWoodCtrl) {
    _playerWoodCtrl->ToFall();
  }
  _animatorCtrl->Fall();
  sw::Trace::Event("knockdown", {{"id", id}, {"dropped", dropped}});
  // The listener is optional, and calling an empty std::function would throw. It runs once the
  // fall is under way, when IsDown already holds.
  if (_fallAction) {
    _fallAction();
  }
}

void MoveCtrl::ArrowHit(sw::GameObject& arrow) {
  // An arrow already held here touches the character again when it is parented to the head;
  // taking that for a new hit would remember the head as the parent to return it to.
  if (headBond && arrow.parent() == headBond.Get()) {
    return;
  }
  const sw::Ref<sw::GameObject> struck = &arrow;
  const sw::Ref<sw::GameObject> formerParent = arrow.parent();
  arrow.SetParent(headBond.Get(), true);
  StartRoutine(DelayToInvoke::DelayToInvokeDo(
      [struck, formerParent] {
        // The arrow may be destroyed while it is held, so the handle is tested before it goes back
        // to its former parent.
        if (struck) {
          struck->SetParent(formerParent.Get(), true);
        }
      },
      kArrowHoldTime));
  _animatorCtrl->Death();
  _rigidbody->SetKinematic(true);
  sw::Trace::Event("arrowhit", {{"id", id}});
}
