/*
 * Runs the main scene and compares what FillMatchView and GlanceAtMatch write into a MatchView
 * with the scene's own objects, largely by key. Tests that call TapAt pass it the button position
 * the view itself reports, which moves the game into StartGameState; they then look again, because
 * Look fills a new view on each call. The glance cases measure a narrowed view against a full one,
 * and the last test lets AutoPlayer supply the input instead of TapAt.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/characters/enemy_move.h"
#include "game/characters/player_move.h"
#include "game/economy/camera_pos.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tree_ctrl.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/match_view.h"
#include "game/framework/mult_ctrl.h"
#include "game/tools/auto_player.h"
#include "game/tools/match_view_fill.h"
#include "support/main_scene_fixture.h"

namespace {

using Screen = MatchView::Screen;

// The shipped main scene, seen through the match view.
class MatchViewFillTest : public sw::test::MainSceneTest {
 protected:
  MatchViewFillTest() : MainSceneTest("stackwood-view") {}

  // Starts from an empty view each time, so nothing a previous look found can make a later
  // expectation pass.
  MatchView Look() {
    MatchView view;
    FillMatchView(*scene, view);
    return view;
  }
  // Press and release go into separate frames with two more between them, so the scene runs with
  // the pointer held before it sees the release. The frame run after PointerUp lets the scene
  // react before the caller checks the state.
  void TapAt(const sw::Vec2& at) {
    sw::Input::BeginFrame();
    sw::Input::PointerDown(at);
    scene->RunFrame(1.0f / 60.0f);
    RunFrames(2);
    sw::Input::BeginFrame();
    sw::Input::PointerUp(at);
    scene->RunFrame(1.0f / 60.0f);
  }
  std::string CurrentState() { return GameStateManager::gameState().CurrentState()->Name(); }
  // Takes the last child of the level parent as the current level. It needs a LevelManager in the
  // scene and at least one child under its parent, so call it once a level has been made.
  sw::GameObject* Level() {
    sw::GameObject& parent = *scene->FindObjectOfType<LevelManager>()->levelParent;
    return parent.GetChild(parent.childCount() - 1);
  }
};

TEST_F(MatchViewFillTest, ShowsTheStartButtonThenTheLevelInPlay) {
  MatchView view = Look();
  EXPECT_EQ(view.screen, Screen::Start);
  ASSERT_TRUE(view.button.has_value());
  const sw::Vec3 button =
      scene->Find("UI/StartPanel/StartButton")->GetComponent<sw::RectTransform>()->position();
  EXPECT_NEAR(view.button->x, button.x, 0.5f);
  EXPECT_NEAR(view.button->y, button.y, 0.5f);

  TapAt(*view.button);
  ASSERT_EQ(CurrentState(), "StartGameState");
  view = Look();
  EXPECT_EQ(view.screen, Screen::Match);
  EXPECT_FALSE(view.button.has_value());
  sw::GameObject* level = Level();
  EXPECT_EQ(view.level, MatchView::KeyOf(*level));

  // The player, the rivals, and the player's own trees only, in the order the level holds them.
  ASSERT_TRUE(view.player.has_value());
  const PlayerMove* me = level->GetComponentInChildren<PlayerMove>();
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(view.player->id, me->id);
  EXPECT_EQ(view.player->position, me->transform().position());
  EXPECT_EQ(view.rivals.size(), level->GetComponentsInChildren<EnemyMove>().size());
  // Collected in the order the level returns its trees and compared as a whole vector below, so a
  // missing tree, an extra one or a changed order fails.
  std::vector<MatchView::Key> own;
  for (const TreeCtrl* tree : level->GetComponentsInChildren<TreeCtrl>(true)) {
    if (tree->id == me->id) {
      own.push_back(MatchView::KeyOf(*tree));
    }
  }
  ASSERT_FALSE(own.empty());
  std::vector<MatchView::Key> seen;
  for (const MatchView::Tree& tree : view.trees) {
    seen.push_back(tree.key);
    EXPECT_TRUE(tree.standing);
  }
  EXPECT_EQ(seen, own);
  const std::vector<TowerCtrl*> towers = level->GetComponentsInChildren<TowerCtrl>(true);
  // An assert rather than an expect, because the loop below indexes both lists with the same i.
  ASSERT_EQ(view.towers.size(), towers.size());
  for (size_t i = 0; i < towers.size(); ++i) {
    EXPECT_EQ(view.towers[i].key, MatchView::KeyOf(*towers[i]));
    EXPECT_EQ(view.towers[i].blocks, towers[i]->BlockCount());
    EXPECT_FALSE(view.towers[i].full);
  }
  const GameManager* match = scene->FindObjectOfType<GameManager>();
  EXPECT_EQ(view.heading, match->mainCamera->transform().localEulerAngles().y);
  // The stick turns with the camera, whenever it turns.
  sw::Transform& camera = match->mainCamera->transform();
  // The rotation is saved and put back so that the last look can be compared exactly with the
  // first heading; the turned heading passes through an Euler conversion and gets a tolerance
  // instead.
  const sw::Quat turn = camera.localRotation();
  camera.SetLocalRotation(sw::math::Euler(sw::Vec3(30.0f, 75.0f, 0.0f)));
  EXPECT_NEAR(Look().heading, 75.0f, 1e-3f);
  camera.SetLocalRotation(turn);
  EXPECT_EQ(Look().heading, view.heading);

  // The first gate at the start, the second ten seconds later, in the order made.
  ASSERT_EQ(view.gates.size(), 1u);
  EXPECT_TRUE(view.gates[0].shown);
  // The 0.05 s beyond ten seconds keeps the check clear of the exact moment the second gate
  // appears.
  RunFor(10.05f);
  view = Look();
  ASSERT_EQ(view.gates.size(), 2u);
  EXPECT_EQ(view.gates[0].key, MatchView::KeyOf(*match->showMultCtrls[0]));
  EXPECT_EQ(view.gates[1].key, MatchView::KeyOf(*match->showMultCtrls[1]));
}

TEST_F(MatchViewFillTest, ListsOnlyTheLooseWoodThePlayerMayPickUp) {
  TapAt(*Look().button);
  ASSERT_EQ(CurrentState(), "StartGameState");
  sw::Transform& ground = Level()->transform();
  WoodPool* pool = WoodPool::instance();
  ASSERT_NE(pool, nullptr);
  WoodCtrl* grey = pool->GetWood(ground, sw::Vec3(30, 0, 30), sw::Vec3(0));
  WoodCtrl* rivals = pool->GetWood(ground, sw::Vec3(-30, 0, 30), sw::Vec3(0));
  WoodCtrl* fresh = nullptr;
  // Takes a new look on every call, so each answer reflects the scene at that moment, including
  // changes made since the last call.
  const auto listed = [this](const WoodCtrl* piece) {
    for (const MatchView::Wood& w : Look().wood) {
      if (w.key == MatchView::KeyOf(*piece)) {
        return true;
      }
    }
    return false;
  };
  // A piece out of the pool becomes pickable half a second later.
  EXPECT_FALSE(listed(grey));
  // 0.6 s is past the half second that grey and rivals need. The piece called fresh leaves the
  // pool only after this wait, so no time has passed for it when it is checked.
  RunFor(0.6f);
  rivals->SetWood(3);
  fresh = pool->GetWood(ground, sw::Vec3(0, 0, 30), sw::Vec3(0));
  EXPECT_TRUE(listed(grey));
  EXPECT_FALSE(listed(rivals)) << "a rival's colour";
  EXPECT_FALSE(listed(fresh)) << "not pickable yet";
  grey->gameObject().SetActive(false);
  EXPECT_FALSE(listed(grey)) << "gone from the screen";
}

TEST_F(MatchViewFillTest, AGlanceHoldsWhatItFocusesOnAsALookDoesAndLooksAroundInFull) {
  TapAt(*Look().button);
  ASSERT_EQ(CurrentState(), "StartGameState");
  sw::GameObject* level = Level();
  WoodPool* pool = WoodPool::instance();
  pool->GetWood(level->transform(), sw::Vec3(30, 0, 30), sw::Vec3(0));
  pool->GetWood(level->transform(), sw::Vec3(-30, 0, 30), sw::Vec3(0));
  WoodCtrl* idle = pool->GetWood(level->transform(), sw::Vec3(0, 0, 30), sw::Vec3(0));
  RunFor(0.6f);
  // Recycled only after the wait, so this piece has been out long enough to be pickable and is
  // left out because it is back in the pool, not because it is too new.
  pool->RecycleWood(*idle);
  const MatchView full = Look();
  // The cases below use index 0 and index 1 of these lists, and a second entry also shows that a
  // glance leaves the others out.
  ASSERT_GE(full.trees.size(), 2u);
  ASSERT_GE(full.wood.size(), 2u);
  ASSERT_GE(full.towers.size(), 2u);
  const int32_t me = full.player->id;
  // Zero stands for no rival's tree found; the assert after the loop stops the test if it is still
  // zero.
  MatchView::Key rivalsTree = 0;
  for (const TreeCtrl* tree : level->GetComponentsInChildren<TreeCtrl>(true)) {
    if (tree->id != me) {
      rivalsTree = MatchView::KeyOf(*tree);
    }
  }
  ASSERT_NE(rivalsTree, 0u);

  // Holds the keys given to a glance and the exact lists it should return for them. The level,
  // player, rivals and gates are expected to match the full look whatever the focus is.
  struct Case {
    const char* what;
    MatchView::Focus focus;
    std::vector<MatchView::Tree> trees;
    std::vector<MatchView::Wood> wood;
    std::vector<MatchView::Tower> towers;
  };
  // A focus is filled in the order tree, wood, tower. The third case therefore puts a tree's key
  // in the tower slot, and the last puts a tower's key in the tree slot, the level's in the wood
  // slot and a piece of wood's in the tower slot. A key that exists but is of the wrong kind must
  // find nothing.
  const Case cases[] = {
      {"one of each",
       {full.trees[1].key, full.wood[1].key, full.towers[1].key},
       {full.trees[1]},
       {full.wood[1]},
       {full.towers[1]}},
      {"nothing in focus", {}, {}, {}, {}},
      // A rival's tree, a piece waiting in the pool, a key of another kind of thing.
      {"nothing a look lists",
       {rivalsTree, MatchView::KeyOf(*idle), full.trees[0].key},
       {},
       {},
       {}},
      {"keys of other kinds", {full.towers[0].key, full.level, full.wood[0].key}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchView glance;
    GlanceAtMatch(*scene, glance, c.focus);
    EXPECT_EQ(glance.trees, c.trees);
    EXPECT_EQ(glance.wood, c.wood);
    EXPECT_EQ(glance.towers, c.towers);
    EXPECT_EQ(glance.level, full.level);
    EXPECT_EQ(glance.player->position, full.player->position);
    EXPECT_EQ(glance.rivals.size(), full.rivals.size());
    EXPECT_EQ(glance.gates.size(), full.gates.size());
    ASSERT_TRUE(glance.lookAround);
    // Fills the same glance in place: lists that held one entry or none now equal those of the
    // full look. The assert comes first because this line calls what it checks.
    glance.lookAround();
    EXPECT_EQ(glance.trees, full.trees);
    EXPECT_EQ(glance.wood, full.wood);
    EXPECT_EQ(glance.towers, full.towers);
  }
  EXPECT_FALSE(full.lookAround) << "a full look has nothing more to see";
}

TEST_F(MatchViewFillTest, LooksAtTheSceneItIsGivenWhileAnotherIsAlive) {
  // A second, empty scene made after the fixture's own. The view must still come from the scene
  // passed in, and the pool is likewise asked for by scene below.
  sw::Scene other;
  MatchView view = Look();
  EXPECT_EQ(view.screen, Screen::Start);
  ASSERT_TRUE(view.button.has_value());
  TapAt(*view.button);
  ASSERT_EQ(Look().screen, Screen::Match);
  WoodCtrl* piece =
      WoodPool::instance(*scene)->GetWood(Level()->transform(), sw::Vec3(30, 0, 30), sw::Vec3(0));
  RunFor(0.6f);
  view = Look();
  // Searches the stored view, not a new look, so the view has to be taken after the wait that
  // makes the piece pickable.
  const auto listed = [&view](const WoodCtrl* w) {
    for (const MatchView::Wood& seen : view.wood) {
      if (seen.key == MatchView::KeyOf(*w)) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(listed(piece));
  EXPECT_TRUE(view.player.has_value());
}

TEST_F(MatchViewFillTest, ListsTheFinaleTargetsWhileTheyShow) {
  EXPECT_TRUE(Look().finale.targets.empty()) << "hidden during play";
  CameraPos* rig = scene->FindObjectOfType<CameraPos>();
  ASSERT_NE(rig, nullptr);
  ASSERT_TRUE(rig->targets);
  // Shown by hand, which reaches the finale's targets without playing a match to its end.
  rig->targets->SetActive(true);
  std::vector<MatchView::Key> expected;
  for (const sw::Collider* c : rig->targets->GetComponentsInChildren<sw::Collider>()) {
    expected.push_back(MatchView::KeyOf(*c));
  }
  // At least two, so that one target is still expected after the first is taken away below.
  ASSERT_GE(expected.size(), 2u);
  const auto keys = [this] {
    std::vector<MatchView::Key> seen;
    for (const MatchView::Target& t : Look().finale.targets) {
      EXPECT_TRUE(t.shown);
      seen.push_back(t.key);
    }
    return seen;
  };
  EXPECT_EQ(keys(), expected);
  EXPECT_TRUE(Look().finale.hasCamera);
  // One taken off the screen drops out of the view.
  rig->targets->GetComponentsInChildren<sw::Collider>()[0]->gameObject().SetActive(false);
  // The collider just hidden was the first in the same traversal that built the list, so dropping
  // the first key leaves the rest in their order.
  expected.erase(expected.begin());
  EXPECT_EQ(keys(), expected);
}

TEST_F(MatchViewFillTest, TheBuiltInPlayerStartsTheMatchWithThePointer) {
  AutoPlayer player(5);
  // Gives the player at most 180 frames of 1/60 s, or 3 s, and stops as soon as the state changes.
  // If it never does, the check after the loop fails instead of the test hanging.
  for (int i = 0; i < 180 && CurrentState() == "CreateLevelState"; ++i) {
    sw::Input::BeginFrame();
    player.Feed(*scene);
    scene->RunFrame(1.0f / 60.0f);
  }
  EXPECT_EQ(CurrentState(), "StartGameState");
  // Then it walks: its character leaves the start.
  const sw::Vec3 start = Look().player->position;
  for (int i = 0; i < 180; ++i) {
    sw::Input::BeginFrame();
    // Fed after BeginFrame and before RunFrame, so the scene sees this input in the same frame.
    player.Feed(*scene);
    scene->RunFrame(1.0f / 60.0f);
  }
  const sw::Vec3 now = Look().player->position;
  // Measures the distance over the ground from x and z alone, so a change in height cannot count
  // as walking.
  EXPECT_GT(glm::length(sw::Vec2(now.x - start.x, now.z - start.z)), 1.0f);
}

}  // namespace
