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
  void CreateMult();

  bool _firstEnabled = false;
};
