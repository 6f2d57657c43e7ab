/*
 * Keeps the carried stack as a vector of references plus a cursor, _nowPos and _wNum, that marks
 * the next free slot. Pieces enter through the pick-up query, which flies them to the anchor and
 * lays them on landing, or through a multiplier, which lays pooled pieces at once; both end in
 * Place. GetWoodCtrl pops one piece and steps the cursor back, while ToFall and OnDisable empty
 * the vector and reset it. Vector and cursor must change together, or later pieces land in the
 * wrong slots.
 */
#include "game/economy/player_wood_ctrl.h"

#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/data/component_fields.h"
#include "engine/physics/physics.h"
#include "engine/tween/tweens.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"

#include <algorithm>

namespace {

const bool kRegistered = [] {
  sw::Fields<PlayerWoodCtrl>("PlayerWoodCtrl")
      .Field("buff", &PlayerWoodCtrl::buff)
      .Field("woodParent", &PlayerWoodCtrl::woodParent)
      .Field("high", &PlayerWoodCtrl::high)
      .Field("width", &PlayerWoodCtrl::width);
  return true;
}();

// Room kept from the start, so that a stack of ordinary height never reallocates in play.
constexpr size_t kReservedPieces = 96;
constexpr size_t kReservedHits = 32;

// True while `object` goes with a destroyed ancestor (or is destroyed itself).
bool IsBeingDestroyed(const sw::GameObject& object) {
  for (const sw::GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o->IsDestroyed()) {
      return true;
    }
  }
  return false;
}

}  // namespace

void PlayerWoodCtrl::Awake() {
  _nowPos = sw::Vec3(0.0f);
  _wNum = 0;
  _woodStack.clear();
  _woodStack.reserve(kReservedPieces);
  _hits.reserve(kReservedHits);
  if (sw::GameObject* anchor = woodParent.Get()) {
    anchor->ReserveChildren(kReservedPieces);  // the stack's pieces land under it
  }
  _woodMask = scene().layers().GetMask(WoodCtrl::kPickLayerName);
}

void PlayerWoodCtrl::FixedUpdate() {
  RayForCircle(kPickRadius);
}

const std::vector<sw::Collider*>& PlayerWoodCtrl::RayForCircle(float radius) {
  sw::Physics::OverlapSphere(transform().position(), radius, _woodMask, _hits);
  sw::GameObject* anchor = woodParent.Get();
  for (sw::Collider* hit : _hits) {
    WoodCtrl* wood = hit->gameObject().GetComponent<WoodCtrl>();
    // Id 0 marks a grey piece, free for this carrier to claim; a piece with another carrier's id
    // is left where it is.
    if (wood == nullptr || (wood->id != _id && wood->id != 0)) {
      continue;
    }
    wood->SetWood(_id);
    // The collider goes off before the flight starts, so that the next physics steps do not find
    // the same piece again and land it twice.
    wood->CloseCollider();
    sw::Tweens::Scale(wood->transform(), _woodSize, kFlyTime);
    // The target is the anchor's position at this moment. The carrier may walk on during the
    // flight; Land corrects the difference by setting the slot's local position.
    const sw::Vec3 to = anchor != nullptr ? anchor->transform().position() : transform().position();
    // Two words of capture: the landing call stays in the callback's inline storage.
    sw::Tweens::Move(wood->transform(), to, kFlyTime).OnComplete(*this, [this, wood] {
      Land(*wood);
    });
  }
  // Pieces still in flight are not in this count, so the action starts only once ten have landed.
  if (WoodNum() >= kMoveActionCount && !moveAction.empty()) {
    moveAction.Invoke();
  }
  return _hits;
}

void PlayerWoodCtrl::Land(WoodCtrl& wood) {
  sw::GameObject* anchor = woodParent.Get();
  if (anchor == nullptr) {
    return;
  }
  wood.gameObject().SetParent(anchor, true);
  wood.transform().SetLocalScale(sw::Vec3(_woodSize));
  // The slot is chosen on landing, not at pick-up, so pieces that arrive together take successive
  // slots in landing order.
  Place(wood);
  if (sw::Trace::enabled()) {
    sw::Trace::Event("pickup", {{"carrier", _id}, {"count", WoodNum()}});
  }
}

void PlayerWoodCtrl::Place(WoodCtrl& wood) {
  sw::Vec3 shown = _nowPos;
  // Only the shown copy is capped. With high at 0.25 the cap is 4.75, so piece 45, whose slot is
  // at 5.5, is drawn at 4.75, while _nowPos keeps the true height for later steps back.
  shown.x = std::min(shown.x, static_cast<float>(kShownLayers - 1) * high);
  wood.transform().SetLocalPosition(shown);
  wood.transform().SetLocalEulerAngles(sw::Vec3(0.0f));
  _woodStack.emplace_back(&wood);
  // With the default sizes the cursor's (x, z) runs (0, 0), (0, 0.5), (0.25, 0): across the layer
  // first, then back and up.
  if (_wNum == 1) {
    _wNum = 0;
    _nowPos.z -= width;
    _nowPos.x += high;
  } else {
    _wNum += 1;
    _nowPos.z += width;
  }
}

sw::Vec3 PlayerWoodCtrl::TopPoint() const {
  // A half-filled layer counts as a whole one: 5 pieces make 3 layers, which puts the point at x =
  // 0.75 + 0.35 = 1.1 by default.
  const int layers = std::min((WoodNum() + 1) / 2, kShownLayers);
  const sw::Vec3 local(static_cast<float>(layers) * high + 0.35f, 0.0f, 0.5f * width);
  if (const sw::GameObject* anchor = woodParent.Get()) {
    return anchor->transform().TransformPoint(local);
  }
  return transform().TransformPoint(local);
}

WoodCtrl* PlayerWoodCtrl::GetWoodCtrl() {
  // A piece destroyed under the stack (never by the game itself) is passed over.
  while (!_woodStack.empty()) {
    // Reverses the step made in Place, before the null test, so a destroyed piece gives up its
    // slot too. From three pieces the cursor goes from (0.25, 0.5) back to (0.25, 0), the slot of
    // the piece being removed.
    if (_wNum == 1) {
      _wNum = 0;
      _nowPos.z -= width;
    } else {
      _wNum = 1;
      _nowPos.z += width;
      _nowPos.x -= high;
    }
    WoodCtrl* top = _woodStack.back().Get();
    _woodStack.pop_back();
    if (top != nullptr) {
      return top;
    }
  }
  return nullptr;
}

void PlayerWoodCtrl::ToFall() {
  const int count = WoodNum();
  sw::GameObject* parent = gameObject().parent();
  sw::GameObject* ground =
      parent != nullptr && parent->parent() != nullptr ? parent->parent() : parent;
  while (!_woodStack.empty()) {
    WoodCtrl* top = _woodStack.back().Get();
    _woodStack.pop_back();
    if (top == nullptr) {
      continue;
    }
    // The grandparent is preferred, then the parent; a carrier at the scene's root has neither,
    // and its pieces go under the pool.
    if (ground != nullptr) {
      top->SetWood(ground->transform());
    } else {
      top->SetWood(WoodPool::instance(scene())->transform());
    }
  }
  _nowPos = sw::Vec3(0.0f);
  _wNum = 0;
  if (count > 0 && sw::Trace::enabled()) {
    sw::Trace::Event("drop", {{"carrier", _id}, {"count", count}});
  }
}

void PlayerWoodCtrl::MultWood(int multiple, int maxStack) {
  if (_woodStack.empty()) {
    return;
  }
  if (sw::ParticleSystem* glow = buff.Get()) {
    glow->gameObject().SetActive(true);
    glow->Play();
  }
  // Counts only the pieces to add: 4 pieces times 3 need 8 more, and a maxStack of 10 cuts that to
  // 6. A stack already over the limit gives a negative number and is left unchanged below.
  int n = WoodNum() * (multiple - 1);
  if (maxStack > 0) {
    n = std::min(n, maxStack - WoodNum());
  }
  sw::GameObject* anchor = woodParent.Get();
  if (n < 1 || anchor == nullptr) {
    return;
  }
  WoodPool* pool = WoodPool::instance(scene());
  for (int i = 0; i < n; ++i) {
    WoodCtrl* wood = pool->GetWood(anchor->transform());
    wood->SetWood(_id);
    wood->CloseCollider();
    wood->transform().SetLocalScale(sw::Vec3(_woodSize));
    Place(*wood);
  }
  if (sw::Trace::enabled()) {
    sw::Trace::Event("mult", {{"factor", multiple}, {"count", WoodNum()}});
  }
}

void PlayerWoodCtrl::EndGame() {
  if (sw::GameObject* anchor = woodParent.Get()) {
    anchor->SetActive(false);
  }
}

void PlayerWoodCtrl::OnDisable() {
  // The carried pieces go back to the pool when the stack goes with its level. This runs before
  // the pieces' own components are torn down, so that the pool gets working pieces back. At the
  // end of the run the pool may already be gone; the pieces then go with the level.
  if (!IsBeingDestroyed(gameObject())) {
    return;
  }
  WoodPool* pool = WoodPool::Existing(scene());
  if (pool == nullptr || IsBeingDestroyed(pool->gameObject())) {
    return;
  }
  while (!_woodStack.empty()) {
    WoodCtrl* top = _woodStack.back().Get();
    _woodStack.pop_back();
    if (top != nullptr) {
      pool->RecycleWood(*top);
    }
  }
  _nowPos = sw::Vec3(0.0f);
  _wNum = 0;
}

WoodCtrl* PlayerWoodCtrl::PieceAt(int index) const {
  // Index 0 is the bottom piece. Null can also mean that the piece at a valid index has been
  // destroyed.
  if (index < 0 || static_cast<size_t>(index) >= _woodStack.size()) {
    return nullptr;
  }
  return _woodStack[static_cast<size_t>(index)].Get();
}
