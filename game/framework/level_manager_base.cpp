#include "game/framework/level_manager_base.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/scene_loader.h"
#include "engine/prefs/prefs.h"
#include "game/framework/level_rules.h"
#include "game/framework/tag_ids.h"

void LevelManagerBase::OverrideLevelList(sw::Scene& scene, std::vector<sw::TemplateRef> levels) {
  scene.System<LevelListOverride>().levels = std::move(levels);
}

void LevelManagerBase::Awake() {
  if (const auto* override = scene().FindSystem<LevelListOverride>();
      override != nullptr && !override->levels.empty()) {
    levelList = override->levels;
  }
  _levelTotalNum = static_cast<int>(levelList.size());
  _curLevelNum = sw::Prefs::GetInt(TagIDs::curLevelNum, 0);
  if (sw::Prefs::GetInt(TagIDs::savedLevelNum, 0) == 0) {
    sw::Prefs::SetInt(TagIDs::savedLevelNum, 1);
  }
}

void LevelManagerBase::SetCurLevelNum(int levelNumber) {
  _curLevelNum = _curLevelNum + 1 < _levelTotalNum ? _curLevelNum + 1 : 0;
  // The shown number and the index move together, in one write: a kill between two writes
  // would replay the level just won under the next number, and the offset would stay.
  sw::Prefs::SetInts({{TagIDs::savedLevelNum, levelNumber}, {TagIDs::curLevelNum, _curLevelNum}});
}

void LevelManagerBase::DestroyCurrentLevel() {
  if (_currentLevel) {
    scene().Destroy(_currentLevel.Get());
    _currentLevel = nullptr;
  }
}

void LevelManagerBase::SetCurrentLevel() {
  if (_levelTotalNum == 0) {
    sw::Log::Error("the level manager has no levels to build");
    sw::Application::Quit(1);
    return;
  }
  // The stored progress may point past a list that has since become shorter (or be damaged):
  // build the first level and store the corrected index, rather than fail.
  if (_curLevelNum < 0 || _curLevelNum >= _levelTotalNum) {
    sw::Log::Warning("the stored level index " + std::to_string(_curLevelNum) +
                     " is outside the level list of " + std::to_string(_levelTotalNum) +
                     "; the first level is built instead");
    _curLevelNum = 0;
    sw::Prefs::SetInt(TagIDs::curLevelNum, 0);
  }
  sw::TemplateRef& entry = levelList[static_cast<size_t>(_curLevelNum)];
  // A level of a folder's list is named only, and read now, when it is first built.
  if (!entry && !entry.path.empty()) {
    std::string why;
    entry.root = sw::LoadTemplate(scene(), entry.path, &why);
    if (!entry) {
      sw::Log::Error(why);
      sw::Application::Quit(1);
      return;
    }
  }
  sw::GameObject* level = entry.Get();
  if (level == nullptr) {
    sw::Log::Error("level " + std::to_string(_curLevelNum) + " of the level list is missing");
    sw::Application::Quit(1);
    return;
  }
  // A level that breaks the game's rules could never end: it is refused, never played.
  if (std::string why;
      scene().FindSystem<LevelRules>() != nullptr && !CheckLevelRules(*level, &why)) {
    sw::Log::Error(levelList[static_cast<size_t>(_curLevelNum)].path + ": at /object: " + why);
    sw::Application::Quit(1);
    return;
  }
  // The template itself is marked active so that its copy starts active.
  level->SetActive(true);
  _currentLevel = scene().Instantiate(*level, levelParent.Get());
}
