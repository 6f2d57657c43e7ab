#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/characters/animator_ctrl.h"
#include "game/characters/enemy_move.h"
#include "game/characters/player_move.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/economy/tree_ctrl.h"
#include "game/economy/wood_ctrl.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/timer.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/game_panel.h"
#include "game/ui/pos_change.h"
#include "support/game_scene_fixture.h"
#include "support/main_scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// A level in code: ground, a tower list of four towers far ahead, and whatever rivals, trees and
// other characters a case needs. Rivals face +z and walk at 5 units a second.
class EnemyMoveTest : public sw::test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // A parameterised test's name holds a slash.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    tracePath = fs::temp_directory_path() /
                ("stackwood-rival-" + std::to_string(::getpid()) + "-" + name + ".jsonl");
    ASSERT_TRUE(sw::Trace::Open(tracePath.string(), nullptr));
    scene->CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    sw::GameObject* managerObject = scene->CreateGameObject("GameManager");
    managerObject->SetActive(false);
    GameManager* manager = managerObject->AddComponent<GameManager>();
    for (const char* name : {"Grey", "Blue", "Red", "Green", "Yellow"}) {
      auto material = std::make_shared<sw::Material>();
      material->name = name;
      manager->materials.push_back(material);
    }
    managerObject->SetActive(true);
    // Builds no level (it has none); the lost match goes through it.
    scene->CreateGameObject("LevelManager")->AddComponent<LevelManager>();

    sw::GameObject* ground = scene->CreateGameObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<sw::BoxCollider>()->size = {200, 1, 200};

    level = scene->CreateGameObject("Level");
    towerManagerObject = scene->CreateGameObject("TowerManager", level);
    towerManagerObject->SetActive(false);
    for (int i = 0; i < 4; ++i) {
      MakeTower({-30.0f + 20.0f * i, 0, 60});
    }
    towerManager = towerManagerObject->AddComponent<TowerManager>();
    towerManagerObject->SetActive(true);
    GameStateManager::GotoState<CreateLevelState>();
  }
  void TearDown() override {
    sw::Trace::Close();
    GameSceneTest::TearDown();
    fs::remove(tracePath);
  }

  TowerCtrl* MakeTower(const sw::Vec3& at) {
    sw::GameObject* tower = scene->CreateGameObject("Tower", towerManagerObject);
    tower->tag = "Tower";
    tower->layer = scene->layers().NameToLayer("Tower");
    tower->transform().SetPosition(at);
    tower->AddComponent<sw::BoxCollider>()->size = {3, 4, 3};
    for (const char* part : {"Base", "Ladder", "Block0", "Block1", "Block2"}) {
      scene->CreateGameObject(part, tower)->AddComponent<sw::MeshRenderer>();
    }
    TowerCtrl* ctrl = tower->AddComponent<TowerCtrl>();
    for (const char* point : {"Foot", "Top", "Stand"}) {
      ctrl->startPos.emplace_back(scene->CreateGameObject(point, tower));
    }
    ctrl->startPos[0]->transform().SetPosition(at + sw::Vec3(0, 0, -2));
    ctrl->startPos[1]->transform().SetPosition(at + sw::Vec3(0, 4, -2));
    ctrl->startPos[2]->transform().SetPosition(at + sw::Vec3(0, 4, 0));
    return ctrl;
  }

  // A tree of `segments` logs owned by `owner`.
  TreeCtrl* MakeTree(int owner, const sw::Vec3& at, int segments = 4) {
    sw::GameObject* tree = scene->CreateGameObject("Tree", level);
    tree->SetActive(false);
    tree->tag = "Tree";
    tree->layer = scene->layers().NameToLayer("Tree");
    tree->transform().SetPosition(at);
    sw::CapsuleCollider* collider = tree->AddComponent<sw::CapsuleCollider>();
    collider->center = {0, 1.2f, 0};
    collider->radius = 0.45f;
    collider->height = 2.4f;
    for (int i = 0; i < segments; ++i) {
      scene->CreateGameObject("Log" + std::to_string(i), tree)
          ->transform()
          .SetLocalPosition({0, 0.3f + 0.6f * i, 0});
    }
    TreeCtrl* ctrl = tree->AddComponent<TreeCtrl>();
    ctrl->id = owner;
    tree->SetActive(true);
    return ctrl;
  }

  // A character body: tag "Player", the characters' layer, a capsule, an upright body and a
  // wood stack.
  sw::GameObject* MakeBody(const char* name, const sw::Vec3& at, float yaw) {
    sw::GameObject* body = scene->CreateGameObject(name, level);
    body->SetActive(false);
    body->tag = "Player";
    body->layer = scene->layers().NameToLayer("Character");
    body->transform().SetPosition(at);
    body->transform().SetEulerAngles({0, yaw, 0});
    sw::CapsuleCollider* capsule = body->AddComponent<sw::CapsuleCollider>();
    capsule->center = {0, 0.9f, 0};
    capsule->radius = 0.4f;
    capsule->height = 1.8f;
    sw::Rigidbody* rigidbody = body->AddComponent<sw::Rigidbody>();
    rigidbody->freezeRotation = true;
    body->AddComponent<sw::Animator>();
    body->AddComponent<AnimatorCtrl>();
    sw::GameObject* wood = scene->CreateGameObject("Wood", body);
    wood->transform().SetLocalPosition({0, 1.0f, -0.4f});
    body->AddComponent<PlayerWoodCtrl>()->woodParent = wood;
    return body;
  }

  EnemyMove* MakeRival(int id, const sw::Vec3& at, float yaw = 0.0f) {
    sw::GameObject* body = MakeBody(("Rival" + std::to_string(id)).c_str(), at, yaw);
    sw::GameObject* bow = scene->CreateGameObject("Bow", body);
    bow->SetActive(false);
    scene->CreateGameObject("Arrow", bow)->transform().SetLocalPosition({0, 1.2f, 0.3f});
    EnemyMove* rival = body->AddComponent<EnemyMove>();
    rival->id = id;
    rival->MoveSpeed = 5.0f;  // units a second
    rival->bow = bow;
    rival->ax = scene->CreateGameObject("Ax", body);
    rival->nameTrans = scene->CreateGameObject("NameAnchor", body);
    body->SetActive(true);
    return rival;
  }

  PlayerMove* MakePlayer(const sw::Vec3& at) {
    sw::GameObject* body = MakeBody("Player", at, 0.0f);
    PlayerMove* player = body->AddComponent<PlayerMove>();
    player->id = 1;
    body->SetActive(true);
    return player;
  }

  // What the engine hands over when the rival's body begins to touch `other`.
  static void Touch(EnemyMove& rival, sw::GameObject& other) {
    sw::Collision collision;
    collision.gameObject = &other;
    collision.transform = &other.transform();
    collision.collider = other.GetComponent<sw::Collider>();
    rival.OnCollisionEnter(collision);
  }

  static float Yaw(const sw::Component& c) { return c.transform().eulerAngles().y; }
  // Signed difference of two headings, in (-180, 180].
  static float TurnBetween(float from, float to) {
    float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return d == -180.0f ? 180.0f : d;
  }

  std::vector<nlohmann::json> Events(const std::string& name) {
    std::vector<nlohmann::json> found;
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
      nlohmann::json e = nlohmann::json::parse(line);
      if (e["event"] == name) {
        found.push_back(e);
      }
    }
    return found;
  }
  // Runs until `done` holds or `seconds` pass; false on a timeout.
  template <class F>
  bool RunUntil(F done, float seconds) {
    const double end = sw::Time::timeAsDouble() + seconds;
    while (!done()) {
      if (sw::Time::timeAsDouble() >= end) {
        return false;
      }
      RunFrames(1);
    }
    return true;
  }
  void Start() {
    RunFrames(1);
    GameStateManager::GotoState<StartGameState>();
  }

  fs::path tracePath;
  sw::GameObject* level = nullptr;
  sw::GameObject* towerManagerObject = nullptr;
  TowerManager* towerManager = nullptr;
};

TEST_F(EnemyMoveTest, TakesTheLastTreeFoundAndCutsItEverySecondUntilItVanishes) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  TreeCtrl* a = MakeTree(2, {-3, 0, 8});
  TreeCtrl* b = MakeTree(2, {3, 0, 9});
  MakeTree(3, {0, 0, 5});   // another rival's
  MakeTree(2, {0, 0, 25});  // beyond the search
  Start();

  ASSERT_EQ(rival->TreeList().size(), 2u) << "only own trees within 20";
  TreeCtrl* first = rival->TreeList().back().Get();
  TreeCtrl* second = rival->TreeList().front().Get();
  EXPECT_EQ(first, a) << "found last: the nearer";
  EXPECT_EQ(second, b);
  EXPECT_EQ(rival->TargetTree(), first);
  EXPECT_EQ(rival->TargetTrans(), &first->gameObject());
  const sw::Vec3 aim = first->transform().position();
  EXPECT_EQ(rival->TargetPoint(), sw::Vec3(aim.x, rival->transform().position().y, aim.z));

  ASSERT_TRUE(RunUntil([&] { return rival->IsCutTree(); }, 5.0f)) << "never reached its tree";
  EXPECT_LE(glm::distance(rival->transform().position(), aim), 1.3f + 0.11f);
  const double cutFrom = sw::Time::timeAsDouble();
  // One cut at once, then one a second: the fourth lands 3.2 s after the first was asked.
  ASSERT_TRUE(RunUntil([&] { return !first->IsStanding(); }, 5.0f));
  EXPECT_NEAR(sw::Time::timeAsDouble() - cutFrom, 3.2, 0.05);
  EXPECT_FALSE(rival->IsCutTree());
  EXPECT_EQ(rival->TargetTree(), second);
  ASSERT_EQ(rival->TreeList().size(), 1u);
  EXPECT_FALSE(rival->IsCutTree());

  // The cut timer stopped with the tree: no more cuts go to the stump.
  RunFor(0.5f);
  EXPECT_EQ(first->NowQ(), 0);
  const std::vector<nlohmann::json> targets = Events("target");
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(
      targets[0].dump(),
      nlohmann::json({{"t", targets[0]["t"]}, {"event", "target"}, {"id", 2}, {"kind", "tree"}})
          .dump());
}

// The physics query lists what it finds in the order of its own bookkeeping (here: the order the
// trees were made in); the rival's list, and so its walk, must not follow it.
TEST_F(EnemyMoveTest, ASearchListsTheTreesFarthestFirstWhateverOrderTheyWereMadeIn) {
  struct Placed {
    const char* name;
    sw::Vec3 at;
  };
  // Distances from the rival 9, 7.07, 7.07 (equally near: the one at smaller x counts nearer)
  // and 5.
  const std::vector<Placed> trees = {
      {"far", {0, 0, 9}}, {"east", {5, 0, 5}}, {"west", {-5, 0, 5}}, {"near", {3, 0, 4}}};
  const std::vector<std::string> expected = {"far", "east", "west", "near"};
  std::vector<size_t> order = {0, 1, 2, 3};
  do {
    const sw::Vec3 from(0.0f);
    EnemyMove* rival = MakeRival(2, from);
    std::vector<TreeCtrl*> made(trees.size());
    for (size_t i : order) {
      made[i] = MakeTree(2, from + trees[i].at);
      made[i]->gameObject().name = trees[i].name;
    }
    RunFrames(1);
    rival->RayForCircle(EnemyMove::kSearchRadius);
    std::vector<std::string> listed;
    for (const sw::Ref<TreeCtrl>& t : rival->TreeList()) {
      listed.push_back(t->gameObject().name);
    }
    EXPECT_EQ(listed, expected) << "made in the order " << order[0] << order[1] << order[2]
                                << order[3];
    for (TreeCtrl* t : made) {
      scene->Destroy(&t->gameObject());
    }
    scene->Destroy(&rival->gameObject());
    RunFrames(1);
  } while (std::next_permutation(order.begin(), order.end()));
}

// A rival walking straight at its tree, with the physics step of the case.
class RivalSpeedTest : public EnemyMoveTest, public ::testing::WithParamInterface<float> {};

TEST_P(RivalSpeedTest, MoveSpeedIsItsWalkInUnitsASecondWhateverThePhysicsStep) {
  sw::Time::SetFixedDeltaTime(GetParam());
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  rival->MoveSpeed = 3.0f;
  MakeTree(2, {0, 0, 18});
  Start();
  RunFor(0.5f);
  const float from = rival->transform().position().z;
  RunFor(2.0f);
  // The ground's friction between two steps takes a little of it.
  EXPECT_NEAR((rival->transform().position().z - from) / 2.0f, 3.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Steps, RivalSpeedTest, ::testing::Values(0.02f, 0.01f));

TEST_F(EnemyMoveTest, TenPiecesClaimOneTowerOnceAndTheRunWaitsForTheNextChoice) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  TreeCtrl* tree = MakeTree(2, {0, 0, 6});
  Start();
  ASSERT_EQ(rival->TargetTree(), tree);

  // The stack holds ten pieces while the rival walks to its tree: the stack calls every frame.
  for (int frame = 0; frame < 5; ++frame) {
    rival->MoveToTower();
    RunFrames(1);
  }
  ASSERT_EQ(Events("claim").size(), 1u) << "a tower is asked for once";
  TowerCtrl* tower = rival->TargetTower();
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(Events("claim")[0]["tower"], towerManager->IndexOf(tower));
  EXPECT_EQ(rival->TargetTree(), tree) << "the target stays the tree";

  // No cut by distance any more: the rival walks on into the tree, and the touch starts the cut.
  ASSERT_TRUE(RunUntil([&] { return rival->IsCutTree(); }, 5.0f));
  EXPECT_LT(glm::distance(rival->transform().position(), tree->transform().position()), 1.0f)
      << "the cut began at the touch, not at 1.3";
  ASSERT_TRUE(RunUntil([&] { return !tree->IsStanding(); }, 5.0f));
  EXPECT_EQ(rival->TargetTrans(), &tower->gameObject()) << "turns to its tower when it vanishes";
  EXPECT_EQ(Events("target").back()["kind"], "tower");

  // A knock-down on the way clears the run; the next run goes to the same tower.
  rival->WhenFall();
  EXPECT_FALSE(rival->IsToTower());
  RunFor(0.6f);
  rival->MoveToTower();
  EXPECT_EQ(rival->TargetTower(), tower);
  EXPECT_EQ(Events("claim").size(), 1u);
}

TEST_F(EnemyMoveTest, ATowerContactSendsItBackToItsTreesFourSecondsLater) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  for (float x : {-8.0f, 0.0f, 8.0f}) {
    MakeTree(2, {x, 0, 12});
  }
  Start();
  rival->MoveToTower();
  TowerCtrl* own = rival->TargetTower();
  TowerCtrl* other = towerManager->Towers()[towerManager->IndexOf(own) == 0 ? 1 : 0].Get();

  // Any tower: its own, or one that will not take its wood.
  for (TowerCtrl* tower : {own, other}) {
    rival->MoveToTower();
    ASSERT_TRUE(rival->IsToTower());
    Touch(*rival, tower->gameObject());
    RunFor(3.9f);
    EXPECT_TRUE(rival->IsToTower());
    RunFor(0.2f);
    EXPECT_FALSE(rival->IsToTower());
    EXPECT_NE(rival->TargetTree(), nullptr);
    EXPECT_EQ(rival->TargetTrans(), &rival->TargetTree()->gameObject()) << "back to its trees";
    EXPECT_FALSE(rival->IsObstacle()) << "a tower is no obstacle";
  }
}

TEST_F(EnemyMoveTest, TouchingAnotherCharacterTurnsItAwayAndStopsTheSteeringForSevenSeconds) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  MakeTree(2, {0, 0, 15});
  sw::GameObject* stranger = MakeBody("Stranger", {-100, 0, -100}, 0);
  stranger->SetActive(true);
  Start();
  RunFor(0.5f);
  const float before = Yaw(*rival);

  Touch(*rival, *stranger);
  EXPECT_TRUE(rival->IsObstacle());
  RunFor(1.0f);
  Touch(*rival, *stranger);  // while it still turns: nothing changes
  RunFor(2.0f);
  EXPECT_NEAR(std::fabs(TurnBetween(before, Yaw(*rival))), 160.0f, 1.0f);
  RunFor(2.0f);
  // A second contact 5 s after the first: another turn, but the first call still ends it.
  const float second = Yaw(*rival);
  Touch(*rival, *stranger);
  RunFor(1.95f);
  EXPECT_TRUE(rival->IsObstacle());
  EXPECT_NEAR(std::fabs(TurnBetween(second, Yaw(*rival))), 160.0f, 1.0f);
  RunFor(0.1f);
  EXPECT_FALSE(rival->IsObstacle()) << "steering resumes 7 s after the first contact";
  RunFor(3.0f);
  // Steering again: it heads back towards its tree.
  const sw::Vec3 toTree = rival->TargetPoint() - rival->transform().position();
  EXPECT_GT(glm::dot(glm::normalize(sw::Vec3(toTree.x, 0, toTree.z)), rival->transform().forward()),
            0.95f);
}

// Two rivals walk into each other, one of them carrying wood. The emptier one is knocked down at
// the first touch; it cannot be knocked down again while it is down, and a touch while they still
// turn away does not start their turns again: that sent them round each other, meeting again
// and knocking the emptier one down every 0.4 s or so.
TEST_F(EnemyMoveTest, TwoRivalsThatMeetAreNotKnockedDownAgainAndAgain) {
  struct Meeting {
    float speed;     // the empty one's; the laden one walks a fifth faster
    float yaw;       // the laden one's heading (180: straight at the other)
    float sideways;  // how far to the side the laden one starts
  };
  // Meetings that went on for 10 s and more, with three to six knock-downs.
  const Meeting meetings[] = {{14, 180, 0}, {14, 150, -0.6f}, {20, 180, 0}, {14, 210, 0.6f}};
  for (const Meeting& m : meetings) {
    SCOPED_TRACE(::testing::Message()
                 << "speed " << m.speed << ", heading " << m.yaw << ", aside " << m.sideways);
    TearDown();
    SetUp();
    EnemyMove* empty = MakeRival(2, {0, 0, 0});
    EnemyMove* laden = MakeRival(3, {m.sideways, 0, 6}, m.yaw);
    empty->MoveSpeed = m.speed;
    laden->MoveSpeed = 1.2f * m.speed;
    MakeTree(2, {0, 0, 18});
    MakeTree(3, {m.sideways, 0, -12});
    // Three pieces land on the laden one's stack before the match starts.
    sw::GameObject& body = laden->gameObject();
    for (int i = 0; i < 3; ++i) {
      sw::GameObject* piece = scene->CreateGameObject("Wood", level);
      piece->layer = scene->layers().NameToLayer(WoodCtrl::kPickLayerName);
      piece->transform().SetPosition(body.transform().position() + sw::Vec3(0, 1, 0));
      piece->AddComponent<sw::MeshRenderer>()->mesh = sw::Primitive::Box;
      piece->AddComponent<sw::SphereCollider>()->isTrigger = true;
      piece->AddComponent<WoodCtrl>();
    }
    RunFor(0.4f);
    ASSERT_EQ(body.GetComponentInChildren<PlayerWoodCtrl>()->WoodNum(), 3);
    Start();
    RunFor(12.0f);
    const std::vector<nlohmann::json> downs = Events("knockdown");
    ASSERT_EQ(downs.size(), 1u) << "knock-downs in 12 s";
    EXPECT_EQ(downs.front()["id"], empty->id);
  }
}

TEST_F(EnemyMoveTest, AnotherOwnersTreeIsAnObstacleAndAnOwnTreeIsNotWhileCutting) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  TreeCtrl* target = MakeTree(2, {0, 0, 4});
  TreeCtrl* otherOwn = MakeTree(2, {30, 0, 0});
  TreeCtrl* foreign = MakeTree(1, {-30, 0, 0});
  Start();
  ASSERT_TRUE(RunUntil([&] { return rival->IsCutTree(); }, 3.0f));
  const float yaw = Yaw(*rival);
  Touch(*rival, otherOwn->gameObject());
  RunFor(0.5f);
  EXPECT_EQ(rival->TargetTree(), target) << "a cutting rival ignores its other trees";
  EXPECT_FALSE(rival->IsObstacle());
  EXPECT_NEAR(TurnBetween(yaw, Yaw(*rival)), 0.0f, 0.5f);

  Touch(*rival, foreign->gameObject());
  EXPECT_TRUE(rival->IsObstacle());
  EXPECT_EQ(rival->TargetTree(), target);
}

TEST_F(EnemyMoveTest, AWalkingRivalThatGetsNowhereTurnsAwayWithinASecond) {
  // Its only tree stands behind a wall that carries no tag: without a turn it would walk on the
  // spot against the wall for good.
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  MakeTree(2, {0, 0, 8});
  sw::GameObject* wall = scene->CreateGameObject("Wall", level);
  wall->transform().SetPosition({0, 1, 3});
  wall->AddComponent<sw::BoxCollider>()->size = {12, 2, 1};
  Start();
  ASSERT_TRUE(RunUntil([&] { return rival->IsObstacle(); }, 3.0f)) << "it never turned away";
  EXPECT_LT(rival->transform().position().z, 3.0f) << "still on its own side of the wall";
  const float yaw = Yaw(*rival);
  RunFor(2.0f);
  EXPECT_NEAR(std::fabs(TurnBetween(yaw, Yaw(*rival))), 160.0f, 5.0f);

  // Whatever it does after that, it never stands in one place for 3 s.
  RunFor(40.0f);
  EXPECT_TRUE(Events("still").empty());
}

TEST_F(EnemyMoveTest, ATreeChosenTwiceReportsItsVanishingOnce) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  MakeTree(2, {-6, 0, 6});
  MakeTree(2, {6, 0, 6});
  MakeTree(2, {0, 0, 9});
  Start();
  ASSERT_EQ(rival->TreeList().size(), 3u);
  const std::vector<sw::Ref<TreeCtrl>> found = rival->TreeList();
  TreeCtrl* chosen = found[2].Get();
  // Touched while it walks there: chosen a second time.
  Touch(*rival, chosen->gameObject());
  ASSERT_TRUE(rival->IsCutTree());
  ASSERT_TRUE(RunUntil([&] { return !chosen->IsStanding(); }, 5.0f));
  // One notice: the rival takes found[1] and still knows found[0].
  ASSERT_EQ(rival->TreeList().size(), 2u);
  EXPECT_EQ(rival->TargetTree(), found[1].Get());
  EXPECT_EQ(Events("target").size(), 2u);
}

TEST_F(EnemyMoveTest, CutsOnAStumpOrOnNoTreeNeverFailAndTheTreeGrowsBackForIt) {
  // A rival with one tree: it cuts it down and stands by the stump with nothing else to choose.
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  TreeCtrl* tree = MakeTree(2, {0, 0, 4});
  Start();
  ASSERT_TRUE(RunUntil([&] { return !tree->IsStanding(); }, 8.0f));
  EXPECT_EQ(rival->TargetTree(), tree) << "nothing else to choose: the target stays";
  // It waits by the stump instead of circling it.
  RunFor(0.5f);
  EXPECT_TRUE(rival->IsWaiting());
  const sw::Vec3 waitingAt = rival->transform().position();
  RunFor(5.0f);
  EXPECT_LT(glm::distance(rival->transform().position(), waitingAt), 0.05f);

  // Asked for on the stump, by the timer or by the distance test, a cut changes nothing and
  // does not keep the rival cutting.
  rival->CutOne();
  RunFor(1.0f);
  EXPECT_EQ(tree->NowQ(), 0);
  EXPECT_TRUE(tree->IsStartTimer()) << "the regrowth runs undisturbed";
  EXPECT_FALSE(rival->IsCutTree());

  // The tree grows back 30 s after it vanished; the rival finds it again and cuts it down again.
  ASSERT_TRUE(RunUntil([&] { return tree->IsStanding(); }, 32.0f));
  ASSERT_TRUE(RunUntil([&] { return rival->IsCutTree(); }, 15.0f)) << "the rival gave up";
  ASSERT_TRUE(RunUntil([&] { return !tree->IsStanding(); }, 5.0f));

  // A rival that never had a tree: its cuts, its knock-down and its choices do nothing.
  EnemyMove* lonely = MakeRival(4, {-40, 0, -40});
  RunFrames(1);
  GameStateManager::GotoState<StartGameState>();
  EXPECT_EQ(lonely->TargetTree(), nullptr);
  lonely->CutOne();
  lonely->WhenFall();
  RunFor(1.0f);
  EXPECT_EQ(lonely->TargetTrans(), nullptr);
  EXPECT_FALSE(lonely->IsCutTree());
}

TEST_F(EnemyMoveTest, WithAllItsTreesDownItWalksRoundItsStumpsAndNeverStandsStill) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  std::vector<TreeCtrl*> trees;
  for (const sw::Vec3& at : {sw::Vec3(-3, 0, 4), sw::Vec3(3, 0, 4), sw::Vec3(0, 0, 9)}) {
    trees.push_back(MakeTree(2, at, 1));
  }
  Start();
  ASSERT_TRUE(RunUntil(
      [&] {
        return std::none_of(trees.begin(), trees.end(),
                            [](TreeCtrl* t) { return t->IsStanding(); });
      },
      20.0f));
  RunFor(0.5f);
  ASSERT_TRUE(rival->IsWaiting());
  // Every 3 s of the wait it gets somewhere, and it stays by its grove.
  for (int spell = 0; spell < 5; ++spell) {
    const sw::Vec3 from = rival->transform().position();
    RunFor(3.0f);
    const sw::Vec3 to = rival->transform().position();
    EXPECT_GT(glm::length(sw::Vec2(to.x - from.x, to.z - from.z)), 0.5f) << "spell " << spell;
    EXPECT_LT(glm::length(sw::Vec2(to.x, to.z - 5.0f)), 8.0f) << "spell " << spell;
  }
  GameStateManager::GotoState<EndGameState>();
  EXPECT_TRUE(Events("still").empty());
}

TEST_F(EnemyMoveTest, AKnockDownEndsTheCutAndTheRivalChoosesAgainHalfASecondLater) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  TreeCtrl* tree = MakeTree(2, {0, 0, 3});
  Start();
  ASSERT_TRUE(RunUntil([&] { return rival->IsCutTree(); }, 3.0f));
  const size_t choices = Events("target").size();
  rival->WhenFall();
  EXPECT_FALSE(rival->IsCutTree());
  RunFor(0.45f);
  EXPECT_EQ(Events("target").size(), choices);
  RunFor(0.1f);
  EXPECT_EQ(Events("target").size(), choices + 1);
  EXPECT_EQ(rival->TargetTree(), tree);
}

TEST_F(EnemyMoveTest, AfterTheEndItStandsButCutsOnUntilItsTreeHasVanished) {
  EnemyMove* rival = MakeRival(2, {0, 0, 0});
  TreeCtrl* tree = MakeTree(2, {0, 0, 3});
  MakeTree(2, {5, 0, 3});
  Start();
  ASSERT_TRUE(RunUntil([&] { return rival->IsCutTree(); }, 3.0f));
  const size_t choices = Events("target").size();
  GameStateManager::GotoState<EndGameState>();
  EXPECT_FALSE(rival->playing());
  ASSERT_TRUE(RunUntil([&] { return !tree->IsStanding(); }, 5.0f)) << "it cut on";
  EXPECT_EQ(Events("target").size(), choices) << "no choice after the end";
  EXPECT_FALSE(rival->IsCutTree());
  RunFor(1.0f);
  sw::Animator* animator = rival->gameObject().GetComponent<sw::Animator>();
  EXPECT_EQ(animator->GetFloat(sw::Animator::StringToHash("Speed")), 0.0f);
}

TEST_F(EnemyMoveTest, TheRivalThatFilledItsTowerClimbsAndShootsThePlayerAndTheMatchIsLost) {
  EnemyMove* rival = MakeRival(2, {0, 0, 50});
  PlayerMove* player = MakePlayer({6, 0, 50});
  Start();
  TowerCtrl* tower = towerManager->Towers()[1].Get();
  GameStateManager::GotoState<EndGameState>();
  rival->ClimbTower(tower->startPos);
  sw::GameObject* arrow = rival->bow->GetChild(0);
  sw::Ref<sw::GameObject> arrowRef = arrow;

  RunFor(1.6f + 0.05f);
  EXPECT_EQ(GameStateManager::gameState().CurrentState()->Name(), "FailState")
      << "the match is lost at once";
  EXPECT_TRUE(rival->bow->activeSelf());
  RunFor(0.2f + 0.2f);
  ASSERT_TRUE(arrowRef);
  EXPECT_EQ(arrow->parent(), nullptr) << "the arrow left the bow";
  const sw::Vec3 target = player->transform().position() + sw::Vec3(0, 0.5f, 0);
  EXPECT_LT(glm::distance(arrow->transform().position(), target), 0.05f);
  RunFor(1.5f);
  EXPECT_TRUE(arrowRef);
  RunFor(0.3f);
  EXPECT_FALSE(arrowRef) << "gone 1.8 s after it left the bow";
}

// The shipped scene and its first level: the three rivals wear the names drawn for the level and
// their labels follow their heads.
class EnemyMoveLevelTest : public sw::test::MainSceneTest {
 protected:
  EnemyMoveLevelTest() : MainSceneTest("stackwood-rival-level") {}
};

TEST_F(EnemyMoveLevelTest, EachRivalWearsItsDrawnNameOverItsHead) {
  GamePanel* panel = UIManager::GetPanel<GamePanel>();
  ASSERT_NE(panel, nullptr);
  std::vector<EnemyMove*> rivals = scene->FindObjectsOfType<EnemyMove>();
  ASSERT_EQ(rivals.size(), 3u);
  GameStateManager::GotoState<StartGameState>();
  RunFor(2.0f);
  for (EnemyMove* rival : rivals) {
    const std::string label = "UI/GamePanel/Names/Name" + std::to_string(rival->id);
    sw::GameObject* name = scene->Find(label);
    ASSERT_NE(name, nullptr) << label;
    EXPECT_EQ(name->GetComponent<sw::Text>()->text, panel->RivalName(rival->id - 2));
    const sw::Vec2 over = PosChange::WorldToUguiInRect(rival->nameTrans->transform().position());
    const sw::RectTransform& rect = *name->GetComponent<sw::RectTransform>();
    const sw::Vec2 at = rect.anchoredPosition;
    const sw::Vec2 half =
        0.5f * scene->Find("UI/GamePanel")->GetComponent<sw::RectTransform>()->size();
    const sw::Rect glyphs = name->GetComponent<sw::Text>()->textBounds();
    // A label is at most as wide as its rectangle, and the panel keeps 12 units free at the edge.
    if (std::abs(over.x) + 0.5f * rect.size().x + 12.0f < half.x &&
        std::abs(over.y) < half.y - 300.0f) {
      // Labels of characters standing close are pushed apart up and down, never sideways.
      EXPECT_LT(std::abs(at.x - over.x), 1.0f) << "the label follows rival " << rival->id;
      EXPECT_LT(std::abs(at.y - over.y), 100.0f) << "the label stays by rival " << rival->id;
    } else {
      // A head beyond the screen's edge keeps its label inside, on the side of the head.
      EXPECT_LE(at.x + glyphs.max().x, half.x) << "rival " << rival->id;
      EXPECT_GE(at.x + glyphs.min().x, -half.x) << "rival " << rival->id;
      EXPECT_EQ(at.x > 0.0f, over.x > 0.0f) << "rival " << rival->id;
    }
    EXPECT_NE(rival->TargetTree(), nullptr) << "rival " << rival->id << " found its trees";
  }
}

}  // namespace
