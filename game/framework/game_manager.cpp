#include "game/framework/game_manager.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "game/framework/analytics.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/gate_lanes.h"
#include "game/framework/match_view.h"
#include "game/framework/mult_ctrl.h"

#include <algorithm>
#include <cmath>

namespace {

const bool kRegistered = [] {
  sw::Fields<GameManager>("GameManager")
      .Field("mainCamera", &GameManager::mainCamera)
      .Field("multCtrl", &GameManager::multCtrl)
      .Field("materials", &GameManager::materials)
      .Field("multX", &GameManager::multX)
      .Field("maxZ", &GameManager::maxZ)
      .Field("minZ", &GameManager::minZ);
  return true;
}();

// To the millimetre: enough to place a gate, short enough to read.
double Rounded(float v) {
  return std::round(static_cast<double>(v) * 1000.0) / 1000.0;
}

void TraceGate(const char* action, const MultCtrl& gate) {
  const sw::Vec3 p = gate.transform().position();
  if (sw::Trace::enabled()) {
    sw::Trace::Event("gate", {{"action", action},
                              {"id", gate.id},
                              {"multiple", gate.multiple},
                              {"x", Rounded(p.x)},
                              {"z", Rounded(p.z)}});
  }
}

}  // namespace

void GameManager::OnEnable() {
  if (_firstEnabled) {
    return;
  }
  scene().System<MatchBoard>().matches.Add(*this);
  _firstEnabled = true;
  Analytics::Start();
  GameStateManager::GetState<StartGameState>(scene())->AddEnterAction(
      StateEvent(this, &GameManager::OnStartGame));
  GameStateManager::GetState<EndGameState>(scene())->AddEnterAction(
      StateEvent(this, &GameManager::OnEnd));
  timer = gameObject().AddComponent<Timer>();
  timer->Set(kSpawnInterval, false, sw::Action(this, &GameManager::CreateMult));
}

void GameManager::OnStartGame() {
  MakeGates();
  CreateMult();
  timer->Restart();
}

void GameManager::MakeGates() {
  if (_gatesMade == kMaxGates) {
    return;
  }
  sw::GameObject* original = multCtrl.Get();
  if (original == nullptr) {
    return;
  }
  showMultCtrls.reserve(kMaxGates);
  multCtrls.reserve(kMaxGates);
  _unshown.reserve(kMaxGates);
  scene().System<MatchBoard>().gates.Reserve(kMaxGates);
  while (_gatesMade < kMaxGates) {
    // Gates belong to the scene, not to a level: they survive level builds.
    sw::GameObject* copy = scene().InstantiateInactive(*original, original->transform().position(),
                                                       original->transform().rotation());
    MultCtrl* gate = copy->GetComponent<MultCtrl>();
    if (gate == nullptr) {
      sw::Log::Error("the gate template carries no MultCtrl");
      scene().Destroy(copy);
      return;
    }
    gate->id = _gatesMade++;
    _unshown.push_back(gate);
  }
  // All woken together and switched off again at once: their bodies are built now, not in the
  // race, where showing a gate only switches it on; and the scene has seen them all shown at
  // once (their labels' canvases), as they can be in play.
  if (original->activeSelf()) {
    for (const sw::Ref<MultCtrl>& gate : _unshown) {
      gate->gameObject().SetActive(true);
    }
    for (const sw::Ref<MultCtrl>& gate : _unshown) {
      gate->gameObject().SetActive(false);
    }
  }
}

void GameManager::OnEnd() {
  for (const sw::Ref<MultCtrl>& gate : showMultCtrls) {
    if (gate) {
      multCtrls.push_back(gate);
      gate->gameObject().SetActive(false);
      TraceGate("hidden", *gate);
    }
  }
  showMultCtrls.clear();
  timer->Stop();
}

void GameManager::CreateMult() {
  if (showMultCtrls.size() > 1) {
    return;
  }
  MultCtrl* gate = nullptr;
  if (multCtrls.empty()) {
    sw::GameObject* original = multCtrl.Get();
    if (original == nullptr) {
      sw::Log::Error("the match controller has no gate template");
      return;
    }
    if (_unshown.empty()) {
      return;
    }
    gate = _unshown.front().Get();
    _unshown.erase(_unshown.begin());
    if (gate == nullptr) {
      return;
    }
    // Its first showing: it comes into play where its template stands, as its template is.
    if (original->activeSelf()) {
      gate->gameObject().SetActive(true);
    }
  } else {
    gate = multCtrls.back().Get();
    multCtrls.pop_back();
    if (gate == nullptr) {
      return;
    }
  }
  // The level in play may lay its own lanes.
  const std::vector<float>* laneX = &multX;
  float fromZ = minZ;
  float toZ = maxZ;
  int maxStack = 0;
  if (const GateLanes* lanes = scene().FindObjectOfType<GateLanes>()) {
    laneX = &lanes->multX;
    fromZ = lanes->minZ;
    toZ = lanes->maxZ;
    maxStack = lanes->maxStack;
  }
  if (gate->id < 0 || gate->id >= static_cast<int>(laneX->size())) {
    sw::Log::Error("the match controller has no lane " + std::to_string(gate->id) + " for a gate");
    multCtrls.push_back(gate);
    return;
  }
  sw::Transform& t = gate->transform();
  t.SetPosition({(*laneX)[static_cast<size_t>(gate->id)], t.position().y,
                 sw::Random::Range(std::min(fromZ, toZ), std::max(fromZ, toZ))});
  gate->maxStack = maxStack;
  gate->Set();
  showMultCtrls.push_back(gate);
  TraceGate("placed", *gate);
}

void GameManager::RecycleMult(MultCtrl* gate) {
  if (gate == nullptr) {
    return;
  }
  auto shown = std::find(showMultCtrls.begin(), showMultCtrls.end(), gate);
  if (shown == showMultCtrls.end()) {
    // Already hidden (a second contact in the same step): nothing to do.
    return;
  }
  showMultCtrls.erase(shown);
  multCtrls.push_back(gate);
  gate->gameObject().SetActive(false);
  TraceGate("taken", *gate);
  if (!showMultCtrls.empty()) {
    timer->Restart();
  }
}
