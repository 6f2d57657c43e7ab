/*
 * Ranks the towers afresh on each query by counting owner ids in their block states, so a takeover
 * changes the answers as soon as its pieces land. Awake must run first, since it gathers the tower
 * list and the spawn tower that the queries read. Claims live in the towers' own isEmpty flag,
 * which a tower's Awake sets and a delivery clears, so a claim made before that Awake would be
 * lost.
 */
#include "game/economy/tower_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/data/component_fields.h"
#include "game/economy/tower_carrier.h"
#include "game/economy/tower_ctrl.h"

#include <algorithm>

namespace {

const bool kRegistered = [] {
  sw::Fields<TowerManager>("TowerManager")
      .Field("leadMargin", &TowerManager::leadMargin, {.min = 1});
  return true;
}();

float FlatDistance(const sw::Vec3& a, const sw::Vec3& b) {
  return glm::length(sw::Vec2(a.x - b.x, a.z - b.z));
}

// An overwritten block counts for its new owner only: if id 1 lands 3 pieces on 10 blocks of id 2,
// the counts become 3 and 7.
int BlocksOf(const TowerCtrl& tower, int32_t id) {
  int n = 0;
  for (int i = 0; i < tower.BlockCount(); ++i) {
    n += tower.BlockState(i) == id ? 1 : 0;
  }
  return n;
}

}  // namespace

void TowerManager::Awake() {
  towerCtrls.clear();
  for (TowerCtrl* tower : gameObject().GetComponentsInChildren<TowerCtrl>()) {
    if (tower->enabled()) {
      towerCtrls.emplace_back(tower);
    }
  }
  // The player stands at its spawn while the level is built.
  _spawnTower = nullptr;
  // Characters are looked for under the manager's parent; without one there is no spawn tower, and
  // PlayerTower returns null until the player holds a block.
  sw::GameObject* level = gameObject().parent();
  if (level == nullptr) {
    return;
  }
  for (TowerCarrier* character : level->GetComponentsInChildren<TowerCarrier>(true)) {
    if (character->CarrierId() != 1) {
      continue;
    }
    const sw::Vec3 at = character->transform().position();
    float best = 1e30f;
    for (const sw::Ref<TowerCtrl>& tower : towerCtrls) {
      const float d = FlatDistance(tower->transform().position(), at);
      if (d < best) {
        best = d;
        _spawnTower = tower;
      }
    }
    break;
  }
}

TowerCtrl* TowerManager::GetTower(const sw::Vec3& from) {
  const int count = std::min(kTowerCount, static_cast<int>(towerCtrls.size()));
  if (count == 0) {
    return nullptr;
  }
  const TowerCtrl* players = PlayerTower();
  // The nearest free tower that is not the player's (list order breaks a tie).
  TowerCtrl* best = nullptr;
  float bestDistance = 1e30f;
  for (int i = 0; i < count; ++i) {
    TowerCtrl* tower = towerCtrls[static_cast<size_t>(i)].Get();
    if (tower == nullptr || !tower->isEmpty || tower == players) {
      continue;
    }
    const float d = FlatDistance(tower->transform().position(), from);
    if (d < bestDistance) {
      bestDistance = d;
      best = tower;
    }
  }
  if (best != nullptr) {
    // Claimed before any wood arrives, so that the next caller is not handed the same tower.
    best->isEmpty = false;
    return best;
  }
  // None is free: rivals share, but never start on the player's.
  const int others = count - (players != nullptr ? 1 : 0);
  if (others <= 0) {
    return towerCtrls[0].Get();
  }
  int pick = sw::Random::Range(0, others);
  for (int i = 0; i < count; ++i) {
    TowerCtrl* tower = towerCtrls[static_cast<size_t>(i)].Get();
    // The countdown skips the player's tower: with that at index 1 and pick 1, index 0 lowers pick
    // to 0 and index 2 is returned.
    if (tower != players && pick-- == 0) {
      return tower;
    }
  }
  return nullptr;
}

TowerCtrl* TowerManager::PlayerTower() const {
  TowerCtrl* best = nullptr;
  int bestBlocks = 0;
  for (const sw::Ref<TowerCtrl>& ref : towerCtrls) {
    if (TowerCtrl* tower = ref.Get()) {
      const int blocks = BlocksOf(*tower, 1);
      if (blocks > bestBlocks) {
        bestBlocks = blocks;
        best = tower;
      }
    }
  }
  // Also reached again when rivals have overwritten all of the player's blocks.
  return best != nullptr ? best : _spawnTower.Get();
}

int TowerManager::Lead(int32_t id) const {
  int lead = 0;
  for (const sw::Ref<TowerCtrl>& tower : towerCtrls) {
    if (tower) {
      lead = std::max(lead, BlocksOf(*tower, id));
    }
  }
  return lead;
}

TowerCtrl* TowerManager::ContestFor(int32_t rivalId) const {
  TowerCtrl* players = PlayerTower();
  if (players == nullptr || players->IsEnd()) {
    return nullptr;
  }
  // The leading rival: the most blocks, the lower id on a tie.
  int32_t leader = 0;
  int leaderLead = -1;
  for (int32_t id = kFirstRivalId; id <= kLastRivalId; ++id) {
    const int lead = Lead(id);
    if (lead > leaderLead) {
      leader = id;
      leaderLead = lead;
    }
  }
  // With leadMargin 10 and a leader at 5, the player needs 15. Before any rival delivers, all tie
  // at 0 and the lowest id leads.
  if (rivalId != leader || Lead(1) < leaderLead + leadMargin) {
    return nullptr;
  }
  return players;
}

int TowerManager::IndexOf(const TowerCtrl* tower) const {
  for (size_t i = 0; i < towerCtrls.size(); ++i) {
    if (towerCtrls[i].Get() == tower) {
      return static_cast<int>(i);
    }
  }
  return -1;
}
