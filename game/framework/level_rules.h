#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene_system.h"
#include "engine/data/data_check.h"
#include "engine/data/scene_loader.h"

#include <string>
#include <vector>

// The rules a level must keep so that a match on it can be played to its end: a TowerManager
// over four towers, each tower with at least one block and three climb points; one player and
// three rivals with ids of their own; and for each of them a tree of their own to cut. The loader
// cannot know them (they are the game's), so the game hands them to it: `--check-data` applies
// them to every level it checks; a run of the game applies them to the main scene it loads, and
// its level manager to each level it is about to build.
//
// Each check returns false with one line in `error` that says what the level lacks.
bool CheckLevelRules(const sw::GameObject& level, std::string* error);
// The main scene's part: the gate data (the gate template, two lanes, a z range), a colour for
// every character id, and a level list whose levels keep the rules above. A scene without a
// LevelManager is not the main scene and has nothing to keep.
bool CheckMainSceneRules(const std::vector<sw::GameObject*>& roots, std::string* error);

// The rules as --check-data applies them, in scenes set up with the game's content.
sw::DataRules GameDataRules();

// Present in a scene whose level manager keeps the rules: it then refuses a level that breaks
// them (one line, exit 1) rather than build a match that can never end. The game's run adds it
// before it loads the main scene; a test scene of stand-in levels goes without.
class LevelRules : public sw::SceneSystem {
 public:
  using sw::SceneSystem::SceneSystem;
};
