/*
 * Keeps wood pieces for reuse. RecycleWood pushes a cleaned, inactive piece on `_woodStack` and
 * GetWood pops it, making a new one when no live piece is left. `_made` and `_idle` run in
 * parallel and record the pieces made here and which of them wait, so both must change together.
 */
#include "game/economy/wood_pool.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "game/economy/wood_ctrl.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<WoodPool>("WoodPool")
      .Field("wood", &WoodPool::wood)
      .Field("prefill", &WoodPool::prefill);
  return true;
}();

}  // namespace

WoodPool* WoodPool::Existing() {
  sw::Scene* scene = sw::Scene::Running();
  return scene != nullptr ? Existing(*scene) : nullptr;
}

WoodPool* WoodPool::Existing(sw::Scene& scene) {
  return scene.FindObjectOfType<WoodPool>();
}

WoodCtrl* WoodPool::GetWood() {
  WoodCtrl* piece = nullptr;
  while (piece == nullptr && !_woodStack.empty()) {
    // A piece destroyed behind the pool's back is skipped.
    piece = _woodStack.back().Get();
    _woodStack.pop_back();
  }
  if (piece == nullptr) {
    piece = Make();
  } else {
    MarkIdle(*piece, false);
  }
  // Activation comes before Open because Open's wait is a routine that does not outlive
  // deactivation.
  piece->gameObject().SetActive(true);
  piece->Open(WoodCtrl::kPoolOpenDelay);
  return piece;
}

WoodCtrl* WoodPool::Make() {
  sw::GameObject* made = wood ? scene().Instantiate(*wood.Get()) : nullptr;
  if (made == nullptr) {
    sw::Log::Error("the wood pool has no piece template");
    // Without a template the pool still hands out a bare object, so callers need no null check.
    made = scene().CreateGameObject("Wood");
  }
  WoodCtrl* piece = made->GetComponent<WoodCtrl>();
  if (piece == nullptr) {
    piece = made->AddComponent<WoodCtrl>();
  }
  // Pieces gone with their level leave the list as it grows.
  size_t kept = 0;
  // Both lists are packed with the same index: pieces a, gone, c with flags 1, 0, 0 become a, c
  // with flags 1, 0.
  for (size_t i = 0; i < _made.size(); ++i) {
    if (_made[i]) {
      _made[kept] = _made[i];
      _idle[kept] = _idle[i];
      ++kept;
    }
  }
  _made.resize(kept);
  _idle.resize(kept);
  _made.emplace_back(piece);
  _idle.push_back(0);
  return piece;
}

void WoodPool::MarkIdle(const WoodCtrl& piece, bool idle) {
  // Searches from the newest piece; the test runs before the decrement, so the unsigned index
  // stops at 0. A piece not made here changes nothing.
  for (size_t i = _made.size(); i-- > 0;) {
    if (_made[i].Get() == &piece) {
      _idle[i] = idle ? 1 : 0;
      return;
    }
  }
}

void WoodPool::Fill(int count) {
  // IdleCount is the plain stack size, so dead entries must go first: with 3 live and 1 dead,
  // Fill(5) makes 2 pieces, not 1.
  std::erase_if(_woodStack, [](const sw::Ref<WoodCtrl>& p) { return !p; });
  while (IdleCount() < count) {
    WoodCtrl* piece = Make();
    // Taken back as a used piece would be: its next life starts from the pool's state.
    RecycleWood(*piece);
  }
}

WoodCtrl* WoodPool::GetWood(sw::Transform& parent) {
  WoodCtrl* piece = GetWood();
  piece->gameObject().SetParent(&parent.gameObject(), true);
  return piece;
}

WoodCtrl* WoodPool::GetWood(sw::Transform& parent, const sw::Vec3& pos, const sw::Vec3& angle) {
  WoodCtrl* piece = GetWood(parent);
  // Placed after parenting, so the world pose kept by SetParent is overwritten by the requested
  // one.
  piece->transform().SetPosition(pos);
  piece->transform().SetEulerAngles(angle);
  return piece;
}

void WoodPool::RecycleWood(WoodCtrl& woodCtrl) {
  woodCtrl.CleanWoodDate(transform());
  woodCtrl.gameObject().SetActive(false);
  _woodStack.emplace_back(&woodCtrl);
  MarkIdle(woodCtrl, true);
}
