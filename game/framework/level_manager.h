#pragma once

#include "engine/fx/particle_system.h"
#include "game/framework/level_manager_base.h"

// The concrete level manager: builds each level and opens the start screen, and turns a won or
// lost match into its state, its effect and, 3 s later, its result screen.
class LevelManager : public LevelManagerBase {
 public:
  static constexpr float kResultScreenDelay = 3.0f;
  // Tweens the tween pool has room for from each level's build on.
  static constexpr int kTweenRoom = 256;
  // Builds the first level when first enabled: after the screens and the towers' states exist.
  static constexpr int kExecutionOrder = 100;

  void OnEnable() override;

  void InstantiateNewLevel() override;
  void LevelCompleted() override;
  void LevelFailed() override;

  // The finale camera, put back on its play mount at each build. Held by object so that the
  // level flow does not depend on the finale's code.
  sw::Ref<sw::GameObject> cameraPos;
  sw::Ref<sw::ParticleSystem> confetti;
  sw::Ref<sw::ParticleSystem> emojiCry;

 private:
  // The finale camera returns to its play position.
  void RecoverFinaleCamera();
  static void PlayEffect(sw::ParticleSystem* effect);

  bool _firstEnabled = false;
};

// Marks a level template; its colour table is for the level's own use.
class LevelSet : public sw::Component {
 public:
  std::vector<std::shared_ptr<sw::Material>> materials;
};
