#pragma once

#include "engine/data/template_ref.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "game/framework/manager_base.h"
#include "game/framework/timer.h"

#include <memory>
#include <vector>

class MultCtrl;

// The match controller: holds the scene-wide references others read (the main camera, the colour
// table indexed by character id, 0 being the grey of free wood) and runs the multiplier gates
// during a match: one at the start, then a spawn attempt every 10 s while fewer than two stand,
// all hidden when the match ends.
class GameManager : public ManagerBase<GameManager> {
 public:
  static constexpr float kSpawnInterval = 10.0f;
  // Gates standing at once; as many are made, switched off, before the first race.
  static constexpr int kMaxGates = 2;

  void OnEnable() override;
  // Hides a gate the player ran through; with another gate still standing, the next one comes a
  // full interval later.
  void RecycleMult(MultCtrl* multCtrl);

  sw::Ref<sw::Camera> mainCamera;
  sw::TemplateRef multCtrl;
  std::vector<std::shared_ptr<sw::Material>> materials;
  std::vector<float> multX;
  float maxZ = 0.0f;
  float minZ = 0.0f;

  std::vector<sw::Ref<MultCtrl>> showMultCtrls;
  std::vector<sw::Ref<MultCtrl>> multCtrls;
  sw::Ref<Timer> timer;

 private:
  void OnStartGame();
  void OnEnd();
  void MakeGates();
  void CreateMult();

  bool _firstEnabled = false;
  // Gates made and never shown yet, first lane first: each comes into play (awakes, enters the
  // physics world) when it is first shown, as a gate made then would.
  std::vector<sw::Ref<MultCtrl>> _unshown;
  int _gatesMade = 0;
};
