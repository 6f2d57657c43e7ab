#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/scene_system.h"
#include "engine/data/template_ref.h"
#include "game/framework/manager_base.h"

#include <vector>

class LevelManager;

// Owns the list of levels, builds the level to be played and keeps the player's progress: the
// index of the next level in the list and the level number shown to the player.
class LevelManagerBase : public ManagerBase<LevelManager> {
 public:
  void Awake() override;

  virtual void LevelCompleted() = 0;
  virtual void LevelFailed() = 0;
  virtual void InstantiateNewLevel() = 0;

  // The index of the level to build.
  int CurLevelNum() const { return _curLevelNum; }
  // Takes the new level number shown to the player (not an index): stores it and moves the
  // index to the next level, wrapping to the first after the last.
  void SetCurLevelNum(int levelNumber);
  sw::GameObject* currentLevel() const { return _currentLevel.Get(); }
  // Levels that replace the scene's own list in every level manager that `scene` makes from
  // now on (the levels of a folder given on the command line); an empty list keeps the scene's.
  // A level given by its path alone (no root) is read when it is first built.
  static void OverrideLevelList(sw::Scene& scene, std::vector<sw::TemplateRef> levels);

  sw::Ref<sw::GameObject> levelParent;
  std::vector<sw::TemplateRef> levelList;

 protected:
  void DestroyCurrentLevel();
  void SetCurrentLevel();

  sw::Ref<sw::GameObject> _currentLevel;

 private:
  int _curLevelNum = 0;
  int _levelTotalNum = 0;
};

// The level list given in place of the scene's own. It belongs to the scene it was given for,
// so that it goes with that run, and with the level templates it names.
class LevelListOverride : public sw::SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  std::vector<sw::TemplateRef> levels;
};
