#include "game/economy/tower_ctrl.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/physics/physics.h"
#include "engine/tween/tweens.h"
#include "game/characters/enemy_move.h"
#include "game/characters/move_ctrl.h"
#include "game/economy/camera_pos.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/timer.h"

#include <string>

namespace {

const bool kRegistered = [] {
  sw::Fields<TowerCtrl>("TowerCtrl")
      .Field("startColor", &TowerCtrl::startColor, {.min = 0})
      .Field("explosion", &TowerCtrl::explosion)
      .Field("startPos", &TowerCtrl::startPos);
  return true;
}();

const sw::Vec3 kPunch{0.4f, 0.4f, 0.4f};
constexpr int kPunchVibrato = 2;
constexpr float kPunchElasticity = 1.0f;

std::shared_ptr<sw::Material> MaterialAt(int index) {
  GameManager* game = GameManager::instance();
  if (game == nullptr || index < 0 || index >= static_cast<int>(game->materials.size())) {
    return nullptr;
  }
  return game->materials[static_cast<size_t>(index)];
}

}  // namespace

void TowerCtrl::Awake() {
  isEmpty = true;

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

  GameStateManager::GetState<EndGameState>()->AddEnterAction(
      StateEvent(this, &TowerCtrl::ToEndGameState));

  // NOTE: the start colour is paint, not a delivery: the tower stays free for a rival to claim.
  if (std::shared_ptr<sw::Material> material = MaterialAt(startColor)) {
    PaintBottom(material);
  } else {
    sw::Log::Error("tower '" + self.name + "': startColor " + std::to_string(startColor) +
                   " is not an entry of the match controller's materials");
  }
}

void TowerCtrl::OnDestroy() {
  // The state outlives the level; the tower takes its hook with it.
  GameStateManager::GetState<EndGameState>()->DelEnterAction(
      StateEvent(this, &TowerCtrl::ToEndGameState));
}

void TowerCtrl::RayForCircle() {
  sw::Physics::OverlapSphere(transform().position(), kCheckRadius, kCarrierLayerMask, _hits);
  isPlayerStay = false;
  PlayerWoodCtrl* candidate = nullptr;
  PlayerWoodCtrl* served = _nowPlayer.Get();
  for (sw::Collider* hit : _hits) {
    candidate = hit->gameObject().GetComponentInChildren<PlayerWoodCtrl>();
    if (candidate == nullptr) {
      continue;
    }
    if (served == nullptr) {
      break;
    }
    if (candidate == served) {
      isPlayerStay = true;
      break;
    }
  }

  if (!isPlayerStay) {
    if (candidate != nullptr) {
      // The player is served at any tower, a rival only at the one it delivers to.
      const EnemyMove* rival = candidate->gameObject().GetComponentInParent<EnemyMove>();
      if (rival == nullptr || rival->TargetTower() == this) {
        _nowPlayer = candidate;
        isPlayerEnter = true;
      } else {
        _nowPlayer = nullptr;
        isPlayerEnter = false;
      }
    } else {
      _nowPlayer = nullptr;
      isPlayerEnter = false;
    }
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
  WoodPool::instance()->RecycleWood(wood);
  sw::Transform& blockTrans = BlockTransform(block);
  if (blockTrans.localScale().x == 0.0f) {
    sw::Tweens::Scale(blockTrans, 1.0f, kGrowTime);
  }
  _blocksState[static_cast<size_t>(block)] = _lastPlayerId;
}

void TowerCtrl::Completion(WoodCtrl& wood) {
  if (Timer* t = timer.Get()) {
    t->Stop();
  }
  sw::Trace::Event("full", {{"tower", TowerIndex()}, {"winner", _nowPlayer->Id()}});
  GameStateManager::GotoState<EndGameState>();
  // The winner's stack hides; the last piece stays with it, hidden, until the level goes.
  if (PlayerWoodCtrl* winner = _nowPlayer.Get()) {
    winner->EndGame();
  }

  for (sw::MeshRenderer* renderer : _ladderTrans->GetComponentsInChildren<sw::MeshRenderer>(true)) {
    renderer->sharedMaterial = wood.selfMaterial;
  }
  sw::Tweens::Scale(LadderTransform(), 1.0f, kLadderTime).OnComplete(*this, [this] {
    if (explosion) {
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
  GameManager* game = GameManager::instance();
  if (game != nullptr && game->mainCamera) {
    if (CameraPos* cameraPos = game->mainCamera->gameObject().GetComponent<CameraPos>()) {
      cameraPos->SetCameraParentPos(transform().position().x);
    }
  }
  PlayerWoodCtrl* winner = _nowPlayer.Get();
  if (winner == nullptr) {
    return;
  }
  if (MoveCtrl* character = winner->gameObject().GetComponentInParent<MoveCtrl>()) {
    if (startPos.size() < 3) {
      sw::Log::Error("tower '" + gameObject().name + "' needs three climb points in startPos");
      return;
    }
    character->ClimbTower(startPos);
  }
}
