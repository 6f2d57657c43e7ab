#include "game/economy/tower_ctrl.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/tween/tweens.h"
#include "game/economy/camera_pos.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_carrier.h"
#include "game/economy/tower_manager.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/match_view.h"
#include "game/framework/timer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const bool kRegistered = [] {
  sw::Fields<TowerCtrl>("TowerCtrl")
      .Field("startColor", &TowerCtrl::startColor, {.min = 0})
      .Field("explosion", &TowerCtrl::explosion)
      .Field("startPos", &TowerCtrl::startPos)
      .Field("zone", &TowerCtrl::zone)
      .Field("flag", &TowerCtrl::flag);
  return true;
}();

const sw::Vec3 kPunch{0.4f, 0.4f, 0.4f};
constexpr int kPunchVibrato = 2;
constexpr float kPunchElasticity = 1.0f;
// A character's collider reaches into the query before its centre reaches the zone.
constexpr float kZoneQueryMargin = 1.0f;

std::shared_ptr<sw::Material> MaterialAt(sw::Scene& scene, int index) {
  GameManager* game = GameManager::instance(scene);
  if (game == nullptr || index < 0 || index >= static_cast<int>(game->materials.size())) {
    return nullptr;
  }
  return game->materials[static_cast<size_t>(index)];
}

}  // namespace

void TowerCtrl::Awake() {
  scene().System<MatchBoard>().towers.Add(*this);
  isEmpty = true;
  _carrierMask = scene().layers().GetMask("Character");

  sw::GameObject& self = gameObject();
  if (self.childCount() < 3) {
    sw::Log::Error("tower '" + self.name +
                   "' needs a base, a ladder and at least one block as its children; it takes no "
                   "wood");
    isEnd = true;
    return;
  }

  Timer* added = self.AddComponent<Timer>();
  added->Set(kCheckInterval, false, StateEvent(this, &TowerCtrl::RayForCircle));
  added->ToStart();
  timer = added;

  _bottomsRender.clear();
  for (sw::MeshRenderer* renderer : self.GetChild(0)->GetComponentsInChildren<sw::MeshRenderer>()) {
    if (renderer->enabled()) {
      _bottomsRender.emplace_back(renderer);
    }
  }

  _ladderTrans = self.GetChild(1);
  _ladderTrans->transform().SetLocalScale(sw::Vec3(0.0f));

  const int blockCount = self.childCount() - 2;
  _maxBlockIndex = blockCount - 1;
  _blocksTrans.assign(static_cast<size_t>(blockCount), nullptr);
  _blocksRender.assign(static_cast<size_t>(blockCount), nullptr);
  _blocksState.assign(static_cast<size_t>(blockCount), 0);
  for (int i = 2; i < self.childCount(); ++i) {
    sw::GameObject* block = self.GetChild(i);
    _blocksTrans[static_cast<size_t>(i - 2)] = block;
    sw::MeshRenderer* renderer = block->GetComponentInChildren<sw::MeshRenderer>(true);
    _blocksRender[static_cast<size_t>(i - 2)] = renderer;
    if (renderer != nullptr) {
      // Each block fades on a material of its own, made with the level rather than at its first
      // delivery.
      renderer->material();
    }
    block->transform().SetLocalScale(sw::Vec3(0.0f));
  }

  GameStateManager::GetState<EndGameState>(scene())->AddEnterAction(
      StateEvent(this, &TowerCtrl::ToEndGameState));

  // NOTE: the start colour is paint, not a delivery: the tower stays free for a rival to claim.
  if (std::shared_ptr<sw::Material> material = MaterialAt(scene(), startColor)) {
    PaintBottom(material);
  } else {
    sw::Log::Error("tower '" + self.name + "': startColor " + std::to_string(startColor) +
                   " is not an entry of the match controller's materials");
  }

  // The burst of a full tower is made with the level, after the blocks are counted, and waits
  // switched off under the tower.
  if (explosion) {
    if (sw::GameObject* made = scene().Instantiate(*explosion.Get(), &self)) {
      made->SetActive(false);
      _burst = made;
    }
  }
}

void TowerCtrl::OnDestroy() {
  // The state outlives the level; the tower takes its hook with it.
  GameStateManager::GetState<EndGameState>(scene())->DelEnterAction(
      StateEvent(this, &TowerCtrl::ToEndGameState));
}

bool TowerCtrl::InZone(const sw::Vec3& point) const {
  if (const sw::GameObject* pad = zone.Get()) {
    const sw::Vec3 local = pad->transform().InverseTransformPoint(point);
    return std::abs(local.x) <= 0.5f && std::abs(local.z) <= 0.5f;
  }
  const sw::Vec3 local = transform().InverseTransformPoint(point);
  return std::abs(local.x) <= kZoneHalfWidth && local.z >= -kZoneFront && local.z <= kZoneBack;
}

void TowerCtrl::RayForCircle() {
  // The query only gathers the characters near the zone; standing in it is what counts.
  sw::Vec3 centre =
      transform().TransformPoint(sw::Vec3(0.0f, 0.0f, 0.5f * (kZoneBack - kZoneFront)));
  float reach = std::sqrt(kZoneHalfWidth * kZoneHalfWidth +
                          0.25f * (kZoneFront + kZoneBack) * (kZoneFront + kZoneBack));
  if (const sw::GameObject* pad = zone.Get()) {
    centre = pad->transform().position();
    const sw::Vec3 size = pad->transform().lossyScale();
    reach = 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
  }
  sw::Physics::OverlapSphere(centre, reach + kZoneQueryMargin, _carrierMask, _hits);
  // The carrier served stays served while it stands in the zone. Otherwise the tower takes, of
  // the carriers in the zone with wood it may take, the one nearest to its centre, and of two
  // as near the one with the lower id: the physics query lists them in an order of its own that
  // changes with the number of physics steps run.
  PlayerWoodCtrl* served = _nowPlayer.Get();
  PlayerWoodCtrl* nearest = nullptr;
  float nearestDistance = 0.0f;
  isPlayerStay = false;
  const sw::Vec3 at = transform().position();
  for (sw::Collider* hit : _hits) {
    const sw::Vec3 position = hit->transform().position();
    if (!InZone(position)) {
      continue;  // as if it were not there
    }
    PlayerWoodCtrl* candidate = hit->gameObject().GetComponentInChildren<PlayerWoodCtrl>();
    if (candidate == nullptr) {
      continue;
    }
    if (candidate == served) {
      isPlayerStay = true;
      break;
    }
    if (candidate->WoodNum() == 0) {
      continue;
    }
    // The player is served at any tower, a rival only at the one it delivers to.
    const TowerCarrier* carrier = candidate->gameObject().GetComponentInParent<TowerCarrier>();
    if (carrier != nullptr && !carrier->ServedAt(*this)) {
      continue;
    }
    const float dx = position.x - at.x;
    const float dz = position.z - at.z;
    const float distance = dx * dx + dz * dz;
    if (nearest == nullptr || distance < nearestDistance ||
        (distance == nearestDistance && candidate->Id() < nearest->Id())) {
      nearest = candidate;
      nearestDistance = distance;
    }
  }

  if (!isPlayerStay) {
    _nowPlayer = nearest;
    isPlayerEnter = nearest != nullptr;
  }

  if (isPlayerEnter && !isEnd) {
    MoveWood();
  }
}

int TowerCtrl::TowerIndex() const {
  const TowerManager* manager = gameObject().GetComponentInParent<TowerManager>();
  return manager != nullptr ? manager->IndexOf(this) : -1;
}

PlayerWoodCtrl* TowerCtrl::NowPlayer() const {
  return _nowPlayer.Get();
}

void TowerCtrl::MoveWood() {
  PlayerWoodCtrl* carrier = _nowPlayer.Get();
  WoodCtrl* wood = carrier != nullptr ? carrier->GetWoodCtrl() : nullptr;
  if (wood == nullptr) {
    _nowPlayer = nullptr;
    isPlayerEnter = false;
    return;
  }

  int block = 0;
  if (_nowBlockIndex != 0 && wood->id == _lastPlayerId) {
    if (_nowBlockIndex > _maxBlockIndex) {
      Completion(*wood);
      return;
    }
    // Skip the blocks that already hold the owner's colour; with none left, the cursor stays.
    block = _nowBlockIndex;
    for (int i = _nowBlockIndex; i <= _maxBlockIndex; ++i) {
      if (_blocksState[static_cast<size_t>(i)] != _lastPlayerId) {
        block = i;
        break;
      }
    }
    _nowBlockIndex = block;
  } else {
    ChangBottomColor(wood->selfMaterial);
    _nowBlockIndex = 0;
    _lastPlayerId = wood->id;
    block = 0;
    if (sw::Trace::enabled()) {
      sw::Trace::Event("takeover", {{"tower", TowerIndex()}, {"owner", _lastPlayerId}});
    }
  }

  if (sw::Trace::enabled()) {
    sw::Trace::Event("deliver",
                     {{"tower", TowerIndex()}, {"carrier", carrier->Id()}, {"block", block}});
  }
  // The flight remembers its piece and block in a slot of the tower, so that the callback stays
  // small enough to need no allocation.
  const int slot = _nextFlight;
  _nextFlight = (_nextFlight + 1) % kFlightSlots;
  _flights[static_cast<size_t>(slot)] = Flight{wood, block};
  sw::Tweens::Move(wood->transform(), BlockTransform(block).position(), kFlyTime)
      .OnComplete(*this, [this, slot] {
        const Flight& flight = _flights[static_cast<size_t>(slot)];
        if (WoodCtrl* arrived = flight.wood.Get()) {
          BlockReached(*arrived, flight.block);
        }
      });
  _nowBlockIndex += 1;
}

void TowerCtrl::BlockReached(WoodCtrl& wood, int block) {
  if (sw::MeshRenderer* renderer = BlockRenderer(block)) {
    // Each block fades on its own material; a newer fade replaces one still running.
    sw::Tweens::KillAll(*renderer);
    renderer->material().color = sw::Color(1.0f, 1.0f, 1.0f, 1.0f);
    const sw::Color target =
        wood.selfMaterial != nullptr ? wood.selfMaterial->color : sw::Color(1.0f, 1.0f, 1.0f, 1.0f);
    sw::Tweens::Color(*renderer, target, kFadeTime);
  }
  WoodPool::instance(scene())->RecycleWood(wood);
  sw::Transform& blockTrans = BlockTransform(block);
  if (blockTrans.localScale().x == 0.0f) {
    sw::Tweens::Scale(blockTrans, 1.0f, kGrowTime);
  }
  _blocksState[static_cast<size_t>(block)] = _lastPlayerId;
  if (block > _topBlock) {
    _topBlock = block;
    if (sw::GameObject* pole = flag.Get()) {
      sw::Transform& flagTrans = pole->transform();
      const sw::Vec3 at = flagTrans.localPosition();
      flagTrans.SetLocalPosition(sw::Vec3(at.x, BlockTop(block), at.z));
    }
  }
}

float TowerCtrl::BlockTop(int block) const {
  const sw::Transform& blockTrans = BlockTransform(block);
  float half = 0.0f;
  if (const sw::MeshRenderer* renderer = BlockRenderer(block)) {
    // The block grows from nothing: its mesh's own height, not the block's scale of the moment.
    half = 0.5f * renderer->transform().localScale().y;
  }
  return blockTrans.localPosition().y + half;
}

int TowerCtrl::OwnerFill() const {
  if (_lastPlayerId == 0) {
    return 0;
  }
  return static_cast<int>(std::count(_blocksState.begin(), _blocksState.end(), _lastPlayerId));
}

sw::Vec3 TowerCtrl::TopPoint() const {
  if (const sw::GameObject* pole = flag.Get()) {
    return pole->transform().TransformPoint(sw::Vec3(0.0f, kFlagHeight, 0.0f));
  }
  if (_topBlock >= 0) {
    return transform().TransformPoint(sw::Vec3(0.0f, BlockTop(_topBlock), 0.0f));
  }
  return transform().position();
}

void TowerCtrl::Completion(WoodCtrl& wood) {
  if (Timer* t = timer.Get()) {
    t->Stop();
  }
  sw::Trace::Event("full", {{"tower", TowerIndex()}, {"winner", _nowPlayer->Id()}});
  GameStateManager::GotoState<EndGameState>(scene());
  // The winner's stack hides; the last piece stays with it, hidden, until the level goes.
  if (PlayerWoodCtrl* winner = _nowPlayer.Get()) {
    winner->EndGame();
  }

  _ladderTrans->VisitComponents(true, [&wood](sw::Component& component) {
    if (auto* renderer = sw::ComponentAs<sw::MeshRenderer>(component)) {
      renderer->sharedMaterial = wood.selfMaterial;
    }
    return true;
  });
  sw::Tweens::Scale(LadderTransform(), 1.0f, kLadderTime).OnComplete(*this, [this] {
    if (sw::GameObject* burst = _burst.Get()) {
      if (burst->activeSelf()) {
        for (sw::ParticleSystem* effect : burst->GetComponentsInChildren<sw::ParticleSystem>()) {
          effect->Play();
        }
      } else {
        burst->SetActive(true);  // its effect plays as it is switched on
      }
    } else if (explosion) {
      scene().Instantiate(*explosion.Get(), &gameObject());
    }
    sw::Tweens::PunchScale(transform(), kPunch, kPunchTime, kPunchVibrato, kPunchElasticity)
        .OnComplete(*this, [this] { EndGame(); });
  });
}

void TowerCtrl::ChangBottomColor(const std::shared_ptr<sw::Material>& material) {
  isEmpty = false;
  PaintBottom(material);
}

void TowerCtrl::PaintBottom(const std::shared_ptr<sw::Material>& material) {
  for (const sw::Ref<sw::MeshRenderer>& renderer : _bottomsRender) {
    if (renderer) {
      renderer->sharedMaterial = material;
    }
  }
}

void TowerCtrl::ToEndGameState() {
  if (Timer* t = timer.Get()) {
    t->Stop();
  }
  isEnd = true;
}

void TowerCtrl::EndGame() {
  GameManager* game = GameManager::instance(scene());
  if (game != nullptr && game->mainCamera) {
    if (CameraPos* cameraPos = game->mainCamera->gameObject().GetComponent<CameraPos>()) {
      cameraPos->SetCameraParentPos(transform().position().x);
    }
  }
  PlayerWoodCtrl* winner = _nowPlayer.Get();
  if (winner == nullptr) {
    return;
  }
  if (TowerCarrier* character = winner->gameObject().GetComponentInParent<TowerCarrier>()) {
    if (startPos.size() < 3) {
      sw::Log::Error("tower '" + gameObject().name + "' needs three climb points in startPos");
      return;
    }
    character->ClimbTower(startPos);
  }
}
