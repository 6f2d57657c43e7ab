/*
 * Checks that a level or the main scene holds what a match needs to reach its end. Collect walks
 * an object tree for the enabled components of one type, and the two public checks count and
 * inspect what it finds. The first broken rule ends a check: Fail writes one line and its false is
 * passed up through the callers. CheckMainSceneRules also runs CheckLevelRules on levels already
 * loaded, and GameDataRules bundles both with the content registration.
 */
#include "game/framework/level_rules.h"

#include "game/characters/enemy_move.h"
#include "game/characters/player_move.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/economy/tree_ctrl.h"
#include "game/framework/game_content.h"
#include "game/framework/game_manager.h"
#include "game/framework/level_manager.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int kRivalCount = 3;
constexpr int kClimbPoints = 3;
// A tower's children: its base, its ladder, then the blocks.
constexpr int kTowerPartsBeforeBlocks = 2;
// Character ids index the colour table; 0 is the grey of wood that belongs to nobody.
constexpr int kColourCount = 1 + 1 + kRivalCount;

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The enabled components of type T in the part of `object` that plays: objects switched off in
// the data never wake, so they count for nothing. The root itself is a template and inactive.
template <class T>
void Collect(const sw::GameObject& object, bool root, std::vector<T*>& out) {
  // Returning here drops the whole subtree, not just this object. The test is on the object's own
  // switch, since under an inactive template root no descendant would count as active in the
  // hierarchy.
  if (!root && !object.activeSelf()) {
    return;
  }
  for (const auto& component : object.components()) {
    // The cast also accepts classes derived from T, so those count towards the same total.
    if (auto* found = dynamic_cast<T*>(component.get()); found != nullptr && found->enabled()) {
      out.push_back(found);
    }
  }
  for (int i = 0; i < object.childCount(); ++i) {
    Collect(*object.GetChild(i), false, out);
  }
}

// Gathers depth first, a parent before its children. The pointers are borrowed and hold only as
// long as the level's components do.
template <class T>
std::vector<T*> Collect(const sw::GameObject& object) {
  std::vector<T*> out;
  Collect(object, true, out);
  return out;
}

// Returns false in every case, so a check can report and leave in one statement; a null error
// loses only the text.
bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
  return false;
}

bool CheckTower(const TowerCtrl& tower, std::string* error) {
  const std::string name = Quoted(tower.gameObject().name);
  // Two children are just base and ladder and fail; a third is the first block and passes.
  if (tower.gameObject().childCount() <= kTowerPartsBeforeBlocks) {
    return Fail(error, "expected the tower " + name +
                           " to have at least one block after its base and ladder, found " +
                           std::to_string(tower.gameObject().childCount()) + " children");
  }
  // The count is checked first so that the loop below can index three entries; extra ones are
  // allowed and not looked at.
  if (static_cast<int>(tower.startPos.size()) < kClimbPoints) {
    return Fail(error, "expected the tower " + name + " to have " + std::to_string(kClimbPoints) +
                           " climb points in startPos, found " +
                           std::to_string(tower.startPos.size()));
  }
  for (int i = 0; i < kClimbPoints; ++i) {
    if (!tower.startPos[static_cast<size_t>(i)]) {
      return Fail(error, "expected climb point " + std::to_string(i) + " of the tower " + name +
                             " to name an object, found none");
    }
  }
  return true;
}

}  // namespace

bool CheckLevelRules(const sw::GameObject& level, std::string* error) {
  // The towers: a match ends when one is full.
  const std::vector<TowerManager*> managers = Collect<TowerManager>(level);
  if (managers.size() != 1) {
    return Fail(error,
                "expected a level with one TowerManager, found " + std::to_string(managers.size()));
  }
  // The search starts at the manager's own object, so a tower elsewhere in the level does not
  // count.
  const std::vector<TowerCtrl*> towers = Collect<TowerCtrl>(managers.front()->gameObject());
  if (static_cast<int>(towers.size()) != TowerManager::kTowerCount) {
    return Fail(error, "expected " + std::to_string(TowerManager::kTowerCount) +
                           " towers (objects with a TowerCtrl) under the TowerManager, found " +
                           std::to_string(towers.size()));
  }
  for (const TowerCtrl* tower : towers) {
    if (!CheckTower(*tower, error)) {
      return false;
    }
  }

  // The characters: one player and three rivals, each of a colour of its own.
  const std::vector<PlayerMove*> players = Collect<PlayerMove>(level);
  const std::vector<EnemyMove*> rivals = Collect<EnemyMove>(level);
  if (players.size() != 1) {
    return Fail(error, "expected one player (PlayerMove), found " + std::to_string(players.size()));
  }
  if (static_cast<int>(rivals.size()) != kRivalCount) {
    return Fail(error, "expected " + std::to_string(kRivalCount) + " rivals (EnemyMove), found " +
                           std::to_string(rivals.size()));
  }
  std::vector<const MoveCtrl*> characters = {players.front()};
  characters.insert(characters.end(), rivals.begin(), rivals.end());
  const std::vector<TreeCtrl*> trees = Collect<TreeCtrl>(level);
  for (size_t i = 0; i < characters.size(); ++i) {
    const MoveCtrl& character = *characters[i];
    const std::string name = Quoted(character.gameObject().name);
    // kColourCount is 1 + 1 + 3 = 5, so ids 1 to 4 pass. Id 0 would take the grey of ownerless
    // wood, and 5 would index past a table of five colours.
    if (character.id < 1 || character.id >= kColourCount) {
      return Fail(error, "expected the character " + name + " to have an id from 1 to " +
                             std::to_string(kColourCount - 1) + ", found " +
                             std::to_string(character.id));
    }
    // Comparing with earlier characters only covers each pair once: with ids 1, 2, 3, 2 the fourth
    // meets the second and fails.
    for (size_t j = 0; j < i; ++j) {
      if (characters[j]->id == character.id) {
        return Fail(error, "expected characters of different ids, found " + name + " and " +
                               Quoted(characters[j]->gameObject().name) + " both with id " +
                               std::to_string(character.id));
      }
    }
    // A tree of no segments is never cut: it gives no wood.
    const bool hasTree = std::any_of(trees.begin(), trees.end(), [&](const TreeCtrl* tree) {
      return tree->id == character.id && tree->gameObject().childCount() > 0;
    });
    if (!hasTree) {
      return Fail(error, "expected a tree of the character " + name + " (a TreeCtrl of id " +
                             std::to_string(character.id) +
                             " with at least one segment), found none");
    }
  }
  return true;
}

bool CheckMainSceneRules(const std::vector<sw::GameObject*>& roots, std::string* error) {
  std::vector<LevelManager*> levelManagers;
  std::vector<GameManager*> gameManagers;
  for (const sw::GameObject* root : roots) {
    const std::vector<LevelManager*> l = Collect<LevelManager>(*root);
    const std::vector<GameManager*> g = Collect<GameManager>(*root);
    levelManagers.insert(levelManagers.end(), l.begin(), l.end());
    gameManagers.insert(gameManagers.end(), g.begin(), g.end());
  }
  // Decided before the GameManager count is looked at, so a scene with a GameManager alone passes
  // too.
  if (levelManagers.empty()) {
    return true;
  }
  if (levelManagers.size() != 1 || gameManagers.size() != 1) {
    return Fail(error, "expected one LevelManager and one GameManager, found " +
                           std::to_string(levelManagers.size()) + " and " +
                           std::to_string(gameManagers.size()));
  }
  const GameManager& game = *gameManagers.front();
  if (!game.multCtrl) {
    return Fail(error, "expected the GameManager's multCtrl to name the gate template, found none");
  }
  if (game.multX.size() < 2) {
    return Fail(error, "expected two gate lanes in the GameManager's multX, found " +
                           std::to_string(game.multX.size()));
  }
  // The negated comparison also refuses a NaN bound, which minZ > maxZ would let through; equal
  // bounds pass.
  if (!(game.minZ <= game.maxZ)) {
    return Fail(error, "expected the GameManager's minZ to be at most its maxZ");
  }
  if (static_cast<int>(game.materials.size()) < kColourCount) {
    return Fail(error, "expected a colour for each character id 0 to " +
                           std::to_string(kColourCount - 1) +
                           " in the GameManager's materials, found " +
                           std::to_string(game.materials.size()));
  }
  const LevelManager& levels = *levelManagers.front();
  if (levels.levelList.empty()) {
    return Fail(error, "expected at least one level in the LevelManager's levelList, found none");
  }
  for (const sw::TemplateRef& level : levels.levelList) {
    std::string why;
    // An entry known only by its path has no root yet and is skipped; the level manager checks it
    // after loading it, if the scene has LevelRules.
    if (level && !CheckLevelRules(*level.Get(), &why)) {
      return Fail(error, "the level " + Quoted(level.path) + ": " + why);
    }
  }
  return true;
}

// The initialisers are positional, so their order must follow the members of DataRules.
sw::DataRules GameDataRules() {
  return {&CheckMainSceneRules, &CheckLevelRules, &RegisterGameContent};
}
