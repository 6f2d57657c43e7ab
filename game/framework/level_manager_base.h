#pragma once

#include "engine/core/game_object.h"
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
  // Levels that replace the scene's own list in every level manager made from now on (the
  // levels of a folder given on the command line); an empty list keeps the scene's. A level
  // given by its path alone (no root) is read when it is first built.
  static void OverrideLevelList(std::vector<sw::TemplateRef> levels) {
    _levelOverride = std::move(levels);
  }

  sw::Ref<sw::GameObject> levelParent;
  std::vector<sw::TemplateRef> levelList;

 protected:
  void DestroyCurrentLevel();
  void SetCurrentLevel();

  sw::Ref<sw::GameObject> _currentLevel;

 private:
  int _curLevelNum = 0;
  int _levelTotalNum = 0;
  static inline std::vector<sw::TemplateRef> _levelOverride;
};
