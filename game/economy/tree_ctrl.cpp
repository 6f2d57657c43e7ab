#include "game/economy/tree_ctrl.h"

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/data/component_fields.h"
#include "engine/tween/tweens.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/match_view.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<TreeCtrl>("TreeCtrl")
      .Field("id", &TreeCtrl::id, {.min = 0})
      .Field("explosionTemplate", &TreeCtrl::explosionTemplate);
  return true;
}();

}  // namespace

void TreeCtrl::Awake() {
  scene().System<MatchBoard>().trees.Add(*this);
  _collider = gameObject().GetComponent<sw::Collider>();
  _quantity = _nowQ = gameObject().childCount();
  _childs.clear();
  _childPos.clear();
  _childs.reserve(static_cast<size_t>(_quantity));
  _childPos.reserve(static_cast<size_t>(_quantity));
  for (int i = 0; i < _quantity; ++i) {
    sw::GameObject* child = gameObject().GetChild(i);
    _childs.emplace_back(child);
    _childPos.push_back(child->transform().position());
  }
  // The burst of a cut is made with the level and waits switched off for the first cut (a tree
  // given its template later makes it then).
  if (!_explosion && explosionTemplate) {
    if (sw::GameObject* made = scene().Instantiate(*explosionTemplate.Get(), &gameObject())) {
      _explosion = made->GetComponentInChildren<sw::ParticleSystem>(true);
      made->SetActive(false);
    }
  }
}

void TreeCtrl::Update() {
  if (!isStartTimer) {
    return;
  }
  timer += sw::Time::deltaTime();
  if (timer >= _recoverTime) {
    isStartTimer = false;
    RecoverTree();
  }
}

int TreeCtrl::CutTree() {
  // [this] alone fits the timed call's inline storage: asking for a cut does not allocate.
  Invoke([this] { CreateWood(); }, kCutDelay);
  return _nowQ;
}

void TreeCtrl::CreateWood() {
  // A cut asked for while segments stood can land after the last one went (a rival keeps cutting
  // a tree that has just vanished): it leaves the tree, its count and its regrowth as they are.
  if (_nowQ <= 0) {
    return;
  }
  _nowQ -= 1;
  if (sw::GameObject* segment = _childs[static_cast<size_t>(_nowQ)].Get()) {
    segment->SetActive(false);
  }

  // Two cuts landing close together must not leave the tree at a shaken scale: the second punch
  // starts from the scale the first one would have ended on.
  if (_punch.active()) {
    _punch.Kill();
    transform().SetLocalScale(_punchFrom);
  }
  _punchFrom = transform().localScale();
  _punch = sw::Tweens::PunchScale(transform(), sw::Vec3(0.1f), kPunchTime, 2, 0.0f);

  if (!_explosion && explosionTemplate) {
    if (sw::GameObject* made = scene().Instantiate(*explosionTemplate.Get(), &gameObject())) {
      _explosion = made->GetComponentInChildren<sw::ParticleSystem>(true);
    }
  }
  if (sw::ParticleSystem* explosion = _explosion.Get()) {
    for (sw::GameObject* o = &explosion->gameObject(); o != nullptr && o != &gameObject();
         o = o->parent()) {
      o->SetActive(true);
    }
    explosion->Play();
  }

  const int count = id == 1 ? sw::Random::Range(4, 7) : sw::Random::Range(2, 5);
  WoodPool* pool = WoodPool::instance(scene());
  sw::Transform* parent = transform().parent();
  const sw::Vec3 from = transform().position();
  for (int i = 0; i < count; ++i) {
    const float a = static_cast<float>(sw::Random::Range(0, 90));
    const float b = static_cast<float>(sw::Random::Range(0, 90));
    WoodCtrl* piece =
        parent != nullptr ? pool->GetWood(*parent, from, sw::Vec3(-90.0f, a, b)) : pool->GetWood();
    if (parent == nullptr) {
      piece->gameObject().SetParent(nullptr, true);
      piece->transform().SetPosition(from);
      piece->transform().SetEulerAngles(sw::Vec3(-90.0f, a, b));
    }
    const float rx = sw::Random::Range(-1.0f, 1.0f);
    const float rz = sw::Random::Range(-1.0f, 1.0f);
    piece->CloseCollider();
    piece->transform().SetLocalScale(sw::Vec3(0.0f));
    sw::Tweens::Move(piece->transform(), from + sw::Vec3(rx, kThrowHeight, rz), kThrowTime);
    sw::Tweens::Scale(piece->transform(), sw::Vec3(1.0f), kThrowTime).OnComplete(*piece, [piece] {
      piece->OpenCollider();
    });
    piece->SetWood(id);
  }

  if (sw::Trace::enabled()) {
    if (sw::Trace::enabled()) {
      sw::Trace::Event("cut", {{"owner", id}, {"left", _nowQ}, {"thrown", count}});
    }
  }

  if (_nowQ <= 0) {
    TreeDisappear();
    timer = 0.0f;
    isStartTimer = true;
  }
}

void TreeCtrl::TreeDisappear() {
  if (sw::Collider* collider = _collider.Get()) {
    collider->SetEnabled(false);
  }
  disappearEvent.Invoke();
  disappearEvent.Clear();
}

void TreeCtrl::PlaceSegments() {
  for (int i = _quantity - 1; i >= 0; --i) {
    if (sw::GameObject* segment = _childs[static_cast<size_t>(i)].Get()) {
      segment->transform().SetPosition(_childPos[static_cast<size_t>(i)]);
    }
  }
}

void TreeCtrl::RecoverTree() {
  for (int i = _quantity - 1; i >= 0; --i) {
    if (sw::GameObject* segment = _childs[static_cast<size_t>(i)].Get()) {
      segment->transform().SetPosition(_childPos[static_cast<size_t>(i)]);
      segment->SetActive(true);
    }
  }
  const sw::Vec3 scale = transform().localScale();
  transform().SetLocalScale(sw::Vec3(0.0f));
  sw::Tweens::Scale(transform(), scale, kGrowTime).OnComplete(*this, [this] {
    if (sw::Collider* collider = _collider.Get()) {
      collider->SetEnabled(true);
    }
    _nowQ = _quantity;
    PlaceSegments();
    if (sw::Trace::enabled()) {
      if (sw::Trace::enabled()) {
        sw::Trace::Event("regrow", {{"owner", id}});
      }
    }
  });
}
