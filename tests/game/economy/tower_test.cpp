#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "economy_fixture.h"
#include "engine/anim/animator.h"
#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/sphere_collider.h"
#include "game/characters/animator_ctrl.h"
#include "game/characters/enemy_move.h"
#include "game/economy/camera_pos.h"
#include "game/economy/close_bounce.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"

namespace economy_test {
namespace {

namespace fs = std::filesystem;

// Only the rig matters here: a full tower moves it to its own x.
constexpr const char* kCameraScene = R"({
 "objects": [
  {"name": "PlayMount", "position": [0, 15, -9]},
  {"name": "FinaleRig", "position": [0, 7, 12], "children": [
   {"name": "View"},
   {"name": "Bow", "children": [{"name": "A1"}, {"name": "A2"}, {"name": "A3"}]}]},
  {"name": "Main Camera", "components": [{"type": "Camera"},
   {"type": "CameraPos", "bow": "FinaleRig/Bow", "_cameraParent": "FinaleRig",
    "allRow": ["FinaleRig/Bow/A1", "FinaleRig/Bow/A2", "FinaleRig/Bow/A3"],
    "_trans": ["PlayMount", "FinaleRig/View"]}]}
 ]
})";

// Four towers of five blocks in a row under the level's tower manager, carriers made on
// demand. Towers stand 10 units apart, so that each carrier is near one tower only.
class TowerTest : public EconomyTest {
 protected:
  static constexpr int kBlocks = 5;

  void SetUp() override {
    EconomyTest::SetUp();
    folder = fs::temp_directory_path() / ("stackwood-tower-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(sw::Trace::Open(TraceFile(0).string(), nullptr));
    const sw::Color colours[] = {{0.6f, 0.6f, 0.6f, 1},
                                 {0.2f, 0.5f, 1, 1},
                                 {1, 0.3f, 0.3f, 1},
                                 {0.3f, 0.9f, 0.3f, 1},
                                 {1, 0.8f, 0.2f, 1}};
    for (int i = 0; i < 5; ++i) {
      manager->materials[static_cast<size_t>(i)]->color = colours[i];
    }
    std::string error;
    ASSERT_TRUE(sw::LoadSceneFromText(*scene, kCameraScene, "camera", &error)) << error;
    manager->mainCamera = scene->Find("Main Camera")->GetComponent<sw::Camera>();

    burst = scene->CreateTemplate("Burst");
    towers = scene->CreateGameObject("TowerManager", level);
    towers->SetActive(false);
    for (int t = 0; t < 4; ++t) {
      MakeTower(t, {10.0f * static_cast<float>(t), 0, 0});
    }
    towerManager = towers->AddComponent<TowerManager>();
    towers->SetActive(true);
  }
  void TearDown() override {
    sw::Trace::Close();
    EconomyTest::TearDown();
    fs::remove_all(folder);
  }

  TowerCtrl* MakeTower(int index, const sw::Vec3& at, int blocks = kBlocks,
                       sw::GameObject* parent = nullptr) {
    sw::GameObject* tower = scene->CreateGameObject("Tower" + std::to_string(index + 1),
                                                    parent != nullptr ? parent : towers);
    tower->tag = "Tower";
    tower->transform().SetLocalPosition(at);
    sw::GameObject* base = scene->CreateGameObject("Base", tower);
    base->AddComponent<sw::MeshRenderer>();
    scene->CreateGameObject("Flag", base)->AddComponent<sw::MeshRenderer>();
    sw::GameObject* foot = scene->CreateGameObject("Foot", base);
    foot->transform().SetLocalPosition({0, 0, -2});
    sw::GameObject* top = scene->CreateGameObject("LadderTop", base);
    top->transform().SetLocalPosition({0, 2.9f, -1.6f});
    sw::GameObject* stand = scene->CreateGameObject("Top", base);
    stand->transform().SetLocalPosition({0, 2.9f, 0});
    scene->CreateGameObject("Ladder", tower)->AddComponent<sw::MeshRenderer>();
    for (int b = 0; b < blocks; ++b) {
      sw::GameObject* block = scene->CreateGameObject("Block" + std::to_string(b + 1), tower);
      block->transform().SetLocalPosition({0, 0.65f + 0.5f * static_cast<float>(b), 0});
      scene->CreateGameObject("Mesh", block)->AddComponent<sw::MeshRenderer>();
    }
    TowerCtrl* ctrl = tower->AddComponent<TowerCtrl>();
    ctrl->startColor = 0;
    ctrl->explosion = sw::TemplateRef{"burst", burst};
    ctrl->startPos = {foot, top, stand};
    return ctrl;
  }
  TowerCtrl& Tower(int index) { return *towerManager->Towers()[static_cast<size_t>(index)].Get(); }

  // A carrier on the characters' layer, far from every tower. A rival gets the rival component
  // (with an animator, so that it can climb) and delivers only to `target`.
  PlayerWoodCtrl* Carrier(int owner, bool rival = false, TowerCtrl* target = nullptr) {
    PlayerWoodCtrl* stack = MakeCarrier(owner, kAway);
    sw::GameObject& character = *stack->gameObject().parent();
    character.layer = scene->layers().NameToLayer("Character");
    character.AddComponent<sw::SphereCollider>()->radius = 0.4f;
    if (rival) {
      character.AddComponent<sw::Rigidbody>()->isKinematic = true;
      character.AddComponent<sw::Animator>();
      character.AddComponent<AnimatorCtrl>();
      EnemyMove* move = character.AddComponent<EnemyMove>();
      move->id = owner;
      stack->Id(owner);
      move->SetTargetTower(target);
    }
    return stack;
  }
  static sw::Transform& Body(PlayerWoodCtrl& stack) { return *stack.transform().parent(); }
  // Lays `count` pieces for the carrier away from the towers, then brings it next to `tower`.
  void LoadAndGo(PlayerWoodCtrl& stack, int count, TowerCtrl* tower) {
    Body(stack).SetPosition(kAway + sw::Vec3(0, 0, 10.0f * static_cast<float>(stack.Id())));
    RunFrames(2);
    for (int i = 0; i < count; ++i) {
      LooseWood(stack.Id(), Body(stack).position() + sw::Vec3(1, 0.4f, 0));
      RunFor(0.25f);
    }
    ASSERT_EQ(stack.WoodNum(), count);
    if (tower != nullptr) {
      Body(stack).SetPosition(tower->transform().position() + sw::Vec3(0, 0, -2.2f));
    }
  }
  void Leave(PlayerWoodCtrl& stack) {
    Body(stack).SetPosition(kAway);
    RunFor(0.2f);
  }

  std::vector<int> States(TowerCtrl& tower) {
    std::vector<int> states;
    for (int b = 0; b < tower.BlockCount(); ++b) {
      states.push_back(tower.BlockState(b));
    }
    return states;
  }
  // Every event of that name since the start of the test, without its time.
  std::vector<nlohmann::json> Events(const std::string& name) {
    // The trace is flushed by closing it; the run goes on into the next file.
    sw::Trace::Close();
    ++traceFiles;
    EXPECT_TRUE(sw::Trace::Open(TraceFile(traceFiles).string(), nullptr));
    std::vector<nlohmann::json> found;
    for (int i = 0; i < traceFiles; ++i) {
      std::ifstream in(TraceFile(i));
      for (std::string line; std::getline(in, line);) {
        nlohmann::json event = nlohmann::json::parse(line);
        if (event["event"] == name) {
          event.erase("t");
          event.erase("event");
          found.push_back(event);
        }
      }
    }
    return found;
  }
  fs::path TraceFile(int i) const { return folder / ("trace" + std::to_string(i) + ".jsonl"); }
  // (carrier, block) of every delivery so far.
  std::vector<std::pair<int, int>> Deliveries() {
    std::vector<std::pair<int, int>> found;
    for (const nlohmann::json& e : Events("deliver")) {
      found.emplace_back(e["carrier"].get<int>(), e["block"].get<int>());
    }
    return found;
  }
  static bool SameColour(const sw::Color& a, const sw::Color& b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f &&
           std::abs(a.b - b.b) < 1e-3f;
  }
  bool InEndGame() {
    IState* state = GameStateManager::gameState().CurrentState();
    return state != nullptr && state->Name() == "EndGameState";
  }

  const sw::Vec3 kAway{-100, 0, 0};
  fs::path folder;
  int traceFiles = 0;
  sw::GameObject* burst = nullptr;
  sw::GameObject* towers = nullptr;
  TowerManager* towerManager = nullptr;
};

TEST_F(TowerTest, ATowerStartsHiddenAndFreeInItsStartColour) {
  ASSERT_EQ(towerManager->Towers().size(), 4u);
  TowerCtrl& tower = Tower(0);
  EXPECT_TRUE(tower.isEmpty) << "the start colour is no delivery";
  EXPECT_EQ(tower.BlockCount(), kBlocks);
  EXPECT_EQ(tower.LadderTransform().localScale(), sw::Vec3(0.0f));
  for (int b = 0; b < kBlocks; ++b) {
    EXPECT_EQ(tower.BlockTransform(b).localScale(), sw::Vec3(0.0f));
  }
  ASSERT_EQ(tower.BottomRenderers().size(), 2u) << "the base and the flag";
  for (const auto& renderer : tower.BottomRenderers()) {
    EXPECT_EQ(renderer->sharedMaterial, Colour(0));
  }
}

TEST_F(TowerTest, FiveBlocksForThePlayerAloneAndTheSixthPieceEndsTheMatch) {
  TowerCtrl& tower = Tower(1);
  PlayerWoodCtrl* player = Carrier(1);
  LoadAndGo(*player, 5, &tower);

  // One piece a tick; each block grows in 0.2 s once its piece has flown 0.1 s, and fades
  // from white to the player's colour in 1 s.
  RunFor(0.05f + TowerCtrl::kFlyTime + 0.02f);
  sw::MeshRenderer& first = *tower.BlockRenderer(0);
  // The tower's check may fall anywhere in the first 0.05 s.
  EXPECT_GT(first.material().color.r, 0.75f) << "still nearly white";
  EXPECT_GT(tower.BlockTransform(0).localScale().x, 0.0f);
  EXPECT_LT(tower.BlockTransform(0).localScale().x, 1.0f);
  RunFor(1.2f);
  EXPECT_EQ(player->WoodNum(), 0);
  EXPECT_EQ(States(tower), std::vector<int>(kBlocks, 1));
  for (int b = 0; b < kBlocks; ++b) {
    EXPECT_EQ(tower.BlockTransform(b).localScale(), sw::Vec3(1.0f)) << b;
    EXPECT_TRUE(SameColour(tower.BlockRenderer(b)->material().color, Colour(1)->color)) << b;
  }
  EXPECT_EQ(tower.BottomRenderers()[0]->sharedMaterial, Colour(1));
  EXPECT_EQ(Deliveries(),
            (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}));
  EXPECT_EQ(Events("takeover"), (std::vector<nlohmann::json>{{{"tower", 1}, {"owner", 1}}}));

  // Without a sixth piece nothing more happens, however long the player stays.
  RunFor(1.0f);
  EXPECT_FALSE(InEndGame());
  EXPECT_EQ(WoodPool::instance()->IdleCount(), kBlocks) << "every delivered piece is back";

  LoadAndGo(*player, 1, &tower);
  RunFor(0.1f);
  EXPECT_TRUE(InEndGame());
  EXPECT_EQ(Events("full"), (std::vector<nlohmann::json>{{{"tower", 1}, {"winner", 1}}}));
  EXPECT_EQ(player->WoodNum(), 0);
}

TEST_F(TowerTest, TakeoversRepaintTheBaseAndOverwriteFromTheBottomSkippingTheOwnersBlocks) {
  TowerCtrl& tower = Tower(0);
  PlayerWoodCtrl* rival = Carrier(2, true, &tower);
  PlayerWoodCtrl* player = Carrier(1);

  LoadAndGo(*rival, 4, &tower);
  RunFor(0.4f);
  Leave(*rival);
  EXPECT_EQ(States(tower), (std::vector<int>{2, 2, 2, 2, 0}));
  EXPECT_EQ(tower.BottomRenderers()[0]->sharedMaterial, Colour(2));
  RunFor(1.0f);

  // The player takes it over: base in its colour, the rival's blocks re-coloured from the
  // bottom; they fade from white again but do not grow again.
  LoadAndGo(*player, 2, &tower);
  RunFor(0.05f);
  EXPECT_EQ(tower.BottomRenderers()[0]->sharedMaterial, Colour(1));
  RunFor(TowerCtrl::kFlyTime + 0.02f);
  EXPECT_GT(tower.BlockRenderer(0)->material().color.g, 0.9f) << "white, not red";
  EXPECT_EQ(tower.BlockTransform(0).localScale(), sw::Vec3(1.0f));
  RunFor(0.2f);
  Leave(*player);
  EXPECT_EQ(States(tower), (std::vector<int>{1, 1, 2, 2, 0}));

  // The rival comes back: 0 and 1 are retaken, 2 and 3 still hold its id, so its third piece
  // goes to block 4.
  LoadAndGo(*rival, 3, &tower);
  RunFor(0.4f);
  EXPECT_EQ(tower.BottomRenderers()[0]->sharedMaterial, Colour(2));
  EXPECT_EQ(States(tower), (std::vector<int>(kBlocks, 2)));
  EXPECT_EQ(Deliveries(),
            (std::vector<std::pair<int, int>>{
                {2, 0}, {2, 1}, {2, 2}, {2, 3}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 4}}));
  EXPECT_EQ(Events("takeover"), (std::vector<nlohmann::json>{{{"tower", 0}, {"owner", 2}},
                                                             {{"tower", 0}, {"owner", 1}},
                                                             {{"tower", 0}, {"owner", 2}}}));
  EXPECT_EQ(tower.NowBlockIndex(), 5) << "the next own delivery fills the tower";
}

TEST_F(TowerTest, OneCarrierAtATimeAndOnlyTheCarriersItMayServe) {
  TowerCtrl& tower = Tower(2);
  PlayerWoodCtrl* player = Carrier(1);
  PlayerWoodCtrl* other = Carrier(3);
  LoadAndGo(*other, 2, nullptr);
  LoadAndGo(*player, 3, &tower);
  RunFor(0.05f);
  // The second carrier stands next to the player: the tower finishes the player's stack first.
  Body(*other).SetPosition(tower.transform().position() + sw::Vec3(0.8f, 0, -2.2f));
  RunFor(0.7f);
  EXPECT_EQ(Deliveries(),
            (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {3, 0}, {3, 1}}));
  Leave(*other);

  // A rival that delivers elsewhere, and a carrier with nothing on its back, are not served.
  PlayerWoodCtrl* stranger = Carrier(4, true, &Tower(3));
  LoadAndGo(*stranger, 2, &tower);
  RunFor(0.5f);
  EXPECT_EQ(stranger->WoodNum(), 2);
  Leave(*stranger);
  Body(*player).SetPosition(tower.transform().position() + sw::Vec3(0, 0, -2.2f));
  RunFor(0.5f);
  EXPECT_EQ(tower.NowPlayer(), nullptr);
  EXPECT_EQ(Deliveries().size(), 5u) << "none since the player's and the other's";

  // At its own tower the rival is served.
  Leave(*player);
  Body(*stranger).SetPosition(Tower(3).transform().position() + sw::Vec3(0, 0, -2.2f));
  RunFor(0.3f);
  EXPECT_EQ(stranger->WoodNum(), 0);
  EXPECT_EQ(States(Tower(3)), (std::vector<int>{4, 4, 0, 0, 0}));
}

// Of two carriers arriving together the one nearer the tower's centre is served first, whatever
// order they were made in (and so listed by the physics query), and of two as near the one with
// the lower id. A carrier the tower may not serve stands in nobody's way.
TEST_F(TowerTest, OfTwoCarriersInTheZoneTheNearerIsServedFirstWhateverTheirOrder) {
  struct Case {
    const char* what;
    sw::Vec3 first;   // where the carrier made first stands, relative to the tower
    sw::Vec3 second;  // and the one made second
    int servedFirst;  // 0: the one made first, 1: the other, -1: the one with the lower id
  };
  const Case cases[] = {
      {"the second nearer", {1.5f, 0, -3.0f}, {0.3f, 0, -1.8f}, 1},
      {"the first nearer", {0.3f, 0, -1.8f}, {1.5f, 0, -3.0f}, 0},
      {"as near", {-0.8f, 0, -2.2f}, {0.8f, 0, -2.2f}, -1},
  };
  for (const bool lowerIdFirst : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (lowerIdFirst ? ", id 2 made first" : ""));
      TearDown();
      SetUp();
      TowerCtrl& tower = Tower(1);
      PlayerWoodCtrl* made[2] = {Carrier(lowerIdFirst ? 2 : 3), Carrier(lowerIdFirst ? 3 : 2)};
      const int expectedFirst = c.servedFirst < 0 ? 2 : made[c.servedFirst]->Id();
      const int expectedSecond = expectedFirst == 2 ? 3 : 2;
      for (PlayerWoodCtrl* stack : made) {
        LoadAndGo(*stack, 1, nullptr);
        stack->MultWood(3);
      }
      Body(*made[0]).SetPosition(tower.transform().position() + c.first);
      Body(*made[1]).SetPosition(tower.transform().position() + c.second);
      RunFor(0.5f);
      EXPECT_EQ(Deliveries(), (std::vector<std::pair<int, int>>{{expectedFirst, 0},
                                                                {expectedFirst, 1},
                                                                {expectedFirst, 2},
                                                                {expectedSecond, 0},
                                                                {expectedSecond, 1},
                                                                {expectedSecond, 2}}));
    }
  }

  // A rival bound for another tower stands nearest; the player behind it is served all the same.
  TearDown();
  SetUp();
  TowerCtrl& tower = Tower(1);
  PlayerWoodCtrl* stranger = Carrier(4, true, &Tower(3));
  PlayerWoodCtrl* player = Carrier(1);
  LoadAndGo(*stranger, 2, nullptr);
  LoadAndGo(*player, 2, nullptr);
  Body(*stranger).SetPosition(tower.transform().position() + sw::Vec3(0, 0, -1.8f));
  Body(*player).SetPosition(tower.transform().position() + sw::Vec3(1.2f, 0, -3.2f));
  RunFor(0.3f);
  EXPECT_EQ(player->WoodNum(), 0);
  EXPECT_EQ(stranger->WoodNum(), 2);
}

// The tower checks every 0.05 s of game time: 20 pieces a second, at 60 frames a second as at 15.
class TowerRateTest : public TowerTest, public ::testing::WithParamInterface<float> {};

TEST_P(TowerRateTest, ATowerTakesTwentyPiecesASecondAtAnyFrameRate) {
  const float fps = GetParam();
  TowerCtrl& tower = *MakeTower(4, {15, 0, 40}, 60, level);
  PlayerWoodCtrl* player = Carrier(1);
  LoadAndGo(*player, 1, nullptr);
  player->MultWood(60);
  Body(*player).SetPosition(tower.transform().position() + sw::Vec3(0, 0, -2.2f));
  RunFor(2.0f, 1.0f / fps);
  EXPECT_NEAR(60 - player->WoodNum(), 40, 1) << "pieces taken in 2 s at " << fps << " fps";
}

INSTANTIATE_TEST_SUITE_P(FramesASecond, TowerRateTest, ::testing::Values(60.0f, 40.0f, 15.0f));

TEST_F(TowerTest, ACarrierBetweenTwoTowersIsServedOnlyByTheOneWhoseZoneItStandsIn) {
  // Two towers 4.4 apart, as in the levels: the first with the zone of its own frame, the second
  // with a pad under its base, as the tower templates have it.
  Tower(1).transform().SetLocalPosition({4.4f, 0, 0});
  sw::GameObject* pad = scene->CreateGameObject("Zone", Tower(1).gameObject().GetChild(0));
  pad->transform().SetLocalPosition({0, 0.02f, -0.95f});
  pad->transform().SetLocalScale({4.0f, 0.04f, 5.9f});
  Tower(1).zone = pad;
  PlayerWoodCtrl* player = Carrier(1);
  LoadAndGo(*player, 12, nullptr);

  struct Spot {
    sw::Vec3 at;
    std::vector<int> towers;  // the towers that take wood there
  };
  const Spot spots[] = {
      {{2.2f, 0, -2.2f}, {}},   // midway: within 4 of both, in neither zone
      {{1.2f, 0, -2.2f}, {0}},  // in front of the first
      {{3.3f, 0, -2.2f}, {1}},  // in front of the second
      {{4.4f, 0, -4.6f}, {}},   // short of the second's zone
      {{6.3f, 0, 0.5f}, {1}},   // beside the second
  };
  size_t seen = 0;
  for (const Spot& spot : spots) {
    SCOPED_TRACE(::testing::Message() << spot.at.x << ", " << spot.at.z);
    Body(*player).SetPosition(spot.at);
    RunFor(0.1f);
    std::vector<int> towersServing;
    const std::vector<nlohmann::json> events = Events("deliver");
    for (size_t i = seen; i < events.size(); ++i) {
      const int t = events[i]["tower"].get<int>();
      if (std::find(towersServing.begin(), towersServing.end(), t) == towersServing.end()) {
        towersServing.push_back(t);
      }
    }
    seen = events.size();
    EXPECT_EQ(towersServing, spot.towers);
    EXPECT_FALSE(Tower(0).NowPlayer() != nullptr && Tower(1).NowPlayer() != nullptr);
  }
  EXPECT_GT(player->WoodNum(), 0) << "the walk ran out of wood before its last spot";
}

TEST_F(TowerTest, AFullTowerEndsTheMatchEverywhereAndStartsTheClimb) {
  TowerCtrl& tower = Tower(3);
  PlayerWoodCtrl* winner = Carrier(2, true, &tower);
  PlayerWoodCtrl* player = Carrier(1);
  ASSERT_EQ(tower.gameObject().childCount(), 2 + kBlocks + 1) << "the burst, made with the level";
  const sw::GameObject* made = tower.gameObject().GetChild(2 + kBlocks);
  EXPECT_FALSE(made->activeSelf()) << "the burst waits switched off";
  EXPECT_EQ(tower.BlockCount(), kBlocks);
  LoadAndGo(*player, 3, nullptr);
  LoadAndGo(*winner, kBlocks, &tower);
  RunFor(0.5f);
  Leave(*winner);
  LoadAndGo(*winner, 1, &tower);
  WoodCtrl* last = winner->PieceAt(0);
  RunFor(0.1f);

  EXPECT_TRUE(InEndGame());
  for (int t = 0; t < 4; ++t) {
    EXPECT_TRUE(Tower(t).IsEnd()) << t;
  }
  Body(*player).SetPosition(Tower(0).transform().position() + sw::Vec3(0, 0, -2.2f));
  RunFor(0.15f);
  EXPECT_EQ(player->WoodNum(), 3) << "no tower takes wood any more";
  EXPECT_FALSE(winner->woodParent->activeSelf()) << "the winner's stack is hidden";
  EXPECT_EQ(last->gameObject().parent(), winner->woodParent.Get()) << "the last piece stays";
  EXPECT_EQ(tower.LadderTransform().localScale(), sw::Vec3(1.0f));
  EXPECT_EQ(tower.LadderTransform().gameObject().GetComponent<sw::MeshRenderer>()->sharedMaterial,
            Colour(2));
  EXPECT_EQ(tower.gameObject().childCount(), 2 + kBlocks + 1) << "the burst under the tower";
  EXPECT_EQ(tower.gameObject().GetChild(2 + kBlocks), made);
  EXPECT_TRUE(made->activeSelf()) << "switched on by the completion";
  EXPECT_NE(tower.transform().localScale(), sw::Vec3(1.0f)) << "punching";
  sw::Transform& rig = scene->Find("FinaleRig")->transform();
  EXPECT_EQ(rig.position(), sw::Vec3(0, 7, 12)) << "the rig waits for the punch";

  RunFor(0.4f);
  EXPECT_EQ(tower.transform().localScale(), sw::Vec3(1.0f));
  EXPECT_EQ(rig.position(), sw::Vec3(30, 7, 12));
  const std::vector<nlohmann::json> climbs = Events("climb");
  ASSERT_FALSE(climbs.empty());
  EXPECT_EQ(climbs[0], (nlohmann::json{{"id", 2}, {"phase", "start"}}));
  EXPECT_EQ(Events("full"), (std::vector<nlohmann::json>{{{"tower", 3}, {"winner", 2}}}));
}

TEST_F(TowerTest, ARivalClaimsTheFreeTowerNearestItAndNeverThePlayers) {
  PlayerWoodCtrl* player = Carrier(1);
  LoadAndGo(*player, 1, &Tower(1));
  RunFor(0.3f);
  ASSERT_FALSE(Tower(1).isEmpty);
  ASSERT_EQ(towerManager->PlayerTower(), &Tower(1)) << "the tower holding the player's block";
  // From in front of the player's tower its neighbours are equally near: list order decides.
  EXPECT_EQ(towerManager->GetTower({10, 0, 0}), &Tower(0));
  EXPECT_EQ(towerManager->GetTower({26, 0, 0}), &Tower(3));
  EXPECT_EQ(towerManager->GetTower({10, 0, 0}), &Tower(2));
  // None is free: rivals share, but never start on the player's tower.
  for (int i = 0; i < 20; ++i) {
    TowerCtrl* shared = towerManager->GetTower({10, 0, 0});
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, &Tower(1));
  }
}

TEST_F(TowerTest, OnlyTheLeadingRivalComesForThePlayersTowerWhileThePlayerLeadsByTheMargin) {
  towerManager->leadMargin = 2;
  const auto deliver = [&](PlayerWoodCtrl& stack, int count, TowerCtrl& tower) {
    LoadAndGo(stack, count, &tower);
    RunFor(0.1f * static_cast<float>(count) + 0.3f);
    Leave(stack);
  };
  PlayerWoodCtrl* player = Carrier(1);
  PlayerWoodCtrl* red = Carrier(2, true, &Tower(0));
  PlayerWoodCtrl* green = Carrier(3, true, &Tower(2));
  EnemyMove& redMove = *red->gameObject().parent()->GetComponent<EnemyMove>();
  EnemyMove& greenMove = *green->gameObject().parent()->GetComponent<EnemyMove>();
  deliver(*player, 3, Tower(1));
  deliver(*red, 1, Tower(0));
  ASSERT_EQ(towerManager->Lead(1), 3);
  ASSERT_EQ(towerManager->Lead(2), 1);

  // The player leads red, the leading rival, by 2: red's next run goes to the player's tower,
  // green's to its own.
  redMove.MoveToTower();
  greenMove.MoveToTower();
  EXPECT_EQ(redMove.TargetTower(), &Tower(1));
  EXPECT_EQ(redMove.HomeTower(), &Tower(0));
  EXPECT_EQ(greenMove.TargetTower(), &Tower(2));
  EXPECT_EQ(Events("claim"), (std::vector<nlohmann::json>{{{"id", 2}, {"tower", 1}}}));

  // Green draws level with the player's lead minus one: the lead is gone, and red's next run
  // (after a knock-down ends this one) goes home.
  deliver(*green, 2, Tower(2));
  ASSERT_EQ(towerManager->Lead(3), 2);
  redMove.WhenFall();
  redMove.MoveToTower();
  EXPECT_EQ(redMove.TargetTower(), &Tower(0));
  EXPECT_EQ(Events("claim").back(), (nlohmann::json{{"id", 2}, {"tower", 0}}));
  // And green, now leading, is not far enough behind either.
  EXPECT_EQ(towerManager->ContestFor(greenMove.id), nullptr);
}

TEST_F(TowerTest, EndingTheMatchAfterTheLevelWentCallsNoTower) {
  IState& end = *GameStateManager::GetState<EndGameState>();
  const size_t hooks = end.enterEvent.size();
  scene->Destroy(level);
  RunFrames(1);
  EXPECT_EQ(end.enterEvent.size(), hooks - 4);
  GameStateManager::GotoState<EndGameState>();
}

}  // namespace
}  // namespace economy_test

namespace economy_test {
namespace {

// Bodies under CloseBounce, 5 units up with gravity on, far apart and with no ground.
class CloseBounceTest : public sw::test::SceneTest {
 protected:
  sw::Rigidbody* Body(float x, const sw::Vec3& velocity) {
    sw::GameObject* object = scene->CreateGameObject("Body");
    object->SetActive(false);
    object->transform().SetPosition({x, 5, 0});
    object->AddComponent<sw::SphereCollider>();
    sw::Rigidbody* body = object->AddComponent<sw::Rigidbody>();
    object->AddComponent<CloseBounce>();
    object->SetActive(true);
    RunFrames(1);
    body->SetVelocity(velocity);
    return body;
  }
};

TEST_F(CloseBounceTest, AnyUpwardMotionStopsTheWholeBodyAndNothingElseIsTouched) {
  sw::Rigidbody* rising = Body(0, {3, 4, 0});
  RunFrames(1);
  EXPECT_NEAR(rising->velocity().x, 0.0f, 1e-4f) << "sideways motion goes too";
  EXPECT_LE(rising->velocity().y, 0.0f);

  sw::Rigidbody* falling = Body(20, {3, -4, 0});
  RunFrames(1);
  EXPECT_NEAR(falling->velocity().x, 3.0f, 1e-3f);
  EXPECT_LT(falling->velocity().y, -4.0f) << "gravity goes on";
}

}  // namespace
}  // namespace economy_test
