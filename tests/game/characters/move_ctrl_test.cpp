#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "character_fixture.h"
#include "engine/anim/animator.h"
#include "engine/core/trace.h"
#include "engine/physics/rigidbody.h"
#include "game/characters/camera_ctrl.h"
#include "game/characters/player_move.h"

namespace {

namespace fs = std::filesystem;

// The trace of the test, as parsed lines.
class TraceFile {
 public:
  TraceFile()
      : _path(fs::temp_directory_path() /
              ("stackwood-char-" + std::to_string(::getpid()) + ".jsonl")) {
    EXPECT_TRUE(sw::Trace::Open(_path.string(), nullptr));
  }
  ~TraceFile() {
    sw::Trace::Close();
    fs::remove(_path);
  }
  std::vector<nlohmann::json> Events(const std::string& name) const {
    sw::Trace::Close();
    std::vector<nlohmann::json> found;
    std::ifstream in(_path);
    for (std::string line; std::getline(in, line);) {
      nlohmann::json event = nlohmann::json::parse(line);
      if (event["event"] == name) {
        event.erase("t");
        found.push_back(event);
      }
    }
    return found;
  }

 private:
  fs::path _path;
};

struct Bump {
  int woodA;
  int woodB;
  bool aFalls;
  bool bFalls;
};

class KnockDownTest : public sw::test::CharacterTest, public ::testing::WithParamInterface<Bump> {};

// Two characters meet head on; each runs the rule from its own side.
TEST_P(KnockDownTest, OnlyTheOneCarryingFewerFalls) {
  const Bump bump = GetParam();
  TraceFile trace;
  sw::GameObject* a = SpawnPlayer({-6, 0, 0}, 90.0f);
  sw::GameObject* b = SpawnPlayer({6, 0, 0}, 270.0f);
  b->GetComponent<PlayerMove>()->id = 2;
  if (bump.woodA > 0) {
    GiveWood(*a, bump.woodA);
  }
  if (bump.woodB > 0) {
    GiveWood(*b, bump.woodB);
  }
  const sw::Vec3 startA = a->transform().position();
  const sw::Vec3 startB = b->transform().position();
  // B walks into A: who moved does not matter.
  b->transform().SetPosition(startA + sw::Vec3(0.65f, 0.0f, 0.0f));
  const sw::Vec3 placedB = b->transform().position();
  RunFor(0.5f);

  const auto fellBack = [](const sw::Vec3& from, const sw::Vec3& to, float dx) {
    return std::abs(to.x - (from.x + dx)) < 0.15f && std::abs(to.z - from.z) < 0.15f;
  };
  // A faces +x, so its fall takes it 2 units towards -x; B faces -x.
  if (bump.aFalls) {
    EXPECT_TRUE(fellBack(startA, a->transform().position(), -2.0f)) << a->transform().position().x;
    EXPECT_EQ(StackOf(*a)->WoodNum(), 0);
  } else {
    EXPECT_LT(glm::length(a->transform().position() - startA), 0.5f);
    EXPECT_EQ(StackOf(*a)->WoodNum(), bump.woodA);
  }
  if (bump.bFalls) {
    EXPECT_TRUE(fellBack(placedB, b->transform().position(), 2.0f));
  } else {
    EXPECT_LT(glm::length(b->transform().position() - placedB), 0.5f);
    EXPECT_EQ(StackOf(*b)->WoodNum(), bump.woodB);
  }
  (void)startB;

  std::vector<nlohmann::json> expected;
  if (bump.aFalls) {
    expected.push_back({{"event", "knockdown"}, {"id", 1}, {"dropped", bump.woodA}});
  }
  if (bump.bFalls) {
    expected.push_back({{"event", "knockdown"}, {"id", 2}, {"dropped", bump.woodB}});
  }
  EXPECT_EQ(trace.Events("knockdown"), expected);
  const auto* animA = a->GetComponentInChildren<sw::Animator>();
  EXPECT_EQ(animA->IsInState("Fall"), bump.aFalls);
}

INSTANTIATE_TEST_SUITE_P(Counts, KnockDownTest,
                         ::testing::Values(Bump{3, 3, false, false}, Bump{0, 0, false, false},
                                           Bump{2, 5, true, false}, Bump{0, 1, true, false}));

// A knocked-down character is down for 1.3 s: bumped again meanwhile it does not fall again;
// once up, it can fall again.
TEST_F(KnockDownTest, NotKnockedDownAgainUntilItIsUp) {
  sw::GameObject* a = SpawnPlayer({-6, 0, 0}, 90.0f);
  sw::GameObject* b = SpawnPlayer({6, 0, 0}, 270.0f);
  b->GetComponent<PlayerMove>()->id = 2;
  GiveWood(*b, 3);
  // B steps away and into A again; true when A then falls 2 units back (it faces +x).
  double placedAt = 0.0;
  const auto bumpFells = [&] {
    b->transform().SetPosition(sw::Vec3(20, 0, 0));
    RunFrames(2);
    const float before = a->transform().position().x;
    b->transform().SetPosition(a->transform().position() + sw::Vec3(0.65f, 0.0f, 0.0f));
    placedAt = sw::Time::fixedTime();
    RunFor(0.45f);
    return before - a->transform().position().x > 1.5f;
  };
  ASSERT_TRUE(bumpFells());
  const double first = placedAt;
  const struct {
    float after;  // seconds since the first knock-down, about, when B bumps into A again
    bool falls;
  } bumps[] = {{0.55f, false}, {1.15f, false}, {1.75f, true}};
  for (const auto& again : bumps) {
    RunFor(std::max(0.0f, static_cast<float>(first + again.after - sw::Time::fixedTime())));
    EXPECT_EQ(bumpFells(), again.falls) << again.after << " s after";
  }
}

using MoveCtrlTest = sw::test::CharacterTest;

TEST_F(MoveCtrlTest, HooksRunOnTheFirstEntryOnlyAndNeverAfterTheCharacterIsGone) {
  IState* start = GameStateManager::GetState<StartGameState>();
  IState* end = GameStateManager::GetState<EndGameState>();
  const size_t startHooks = start->enterEvent.size();
  const size_t endHooks = end->enterEvent.size();
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  auto* move = player->GetComponent<PlayerMove>();
  EXPECT_EQ(start->enterEvent.size(), startHooks + 1);
  EXPECT_EQ(end->enterEvent.size(), endHooks + 1);

  GameStateManager::GotoState<StartGameState>();
  EXPECT_TRUE(move->playing());
  EXPECT_EQ(start->enterEvent.size(), startHooks) << "the start hook removed itself";
  GameStateManager::GotoState<EndGameState>();
  EXPECT_FALSE(move->playing());
  EXPECT_EQ(end->enterEvent.size(), endHooks);

  // A second match start for the same level: the player no longer listens, drags do nothing.
  GameStateManager::GotoState<StartGameState>();
  EXPECT_FALSE(move->playing());
  sw::Input::BeginFrame();
  sw::Input::PointerDown({200, 200});
  scene->RunFrame(1.0f / 60.0f);
  for (int i = 0; i < 30; ++i) {
    sw::Input::BeginFrame();
    sw::Input::PointerMove({200, 260});
    scene->RunFrame(1.0f / 60.0f);
  }
  EXPECT_EQ(move->moveDir(), sw::Vec3(0.0f));
  // Standing on the ground, the body may settle by a rounding error, never by a step.
  EXPECT_LT(glm::length(player->transform().position()), 1e-5f);

  // Gone with its level: the success and fail hooks it left behind are skipped.
  scene->Destroy(player);
  RunFrames(1);
  GameStateManager::GotoState<SuccessState>();
  GameStateManager::GotoState<FailState>();
  RunFrames(1);
}

TEST_F(MoveCtrlTest, HeightIsHeldWhilePlayingOnly) {
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  player->GetComponent<sw::Rigidbody>()->useGravity = false;
  player->transform().SetPosition({0, 2, 0});
  RunFrames(1);
  EXPECT_GT(player->transform().position().y, 1.5f) << "nothing is held before the match";
  GameStateManager::GotoState<StartGameState>();
  player->transform().SetPosition({1, 3, 2});
  RunFrames(1);
  EXPECT_FLOAT_EQ(player->transform().position().y, 0.0f);
  EXPECT_FLOAT_EQ(player->transform().position().x, 1.0f);
}

TEST_F(MoveCtrlTest, AnArrowIsHeldAtTheHeadForOneAndAHalfSeconds) {
  TraceFile trace;
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  auto* move = player->GetComponent<PlayerMove>();
  sw::GameObject* quiver = scene->CreateGameObject("Quiver");
  sw::GameObject* arrow = scene->CreateGameObject("Arrow", quiver);
  arrow->tag = "Row";
  arrow->transform().SetPosition({0, 1.5f, 0.3f});
  arrow->AddComponent<sw::Rigidbody>()->useGravity = false;
  arrow->AddComponent<sw::SphereCollider>()->radius = 0.1f;
  RunFrames(2);

  EXPECT_EQ(arrow->parent(), move->headBond.Get());
  EXPECT_TRUE(player->GetComponentInChildren<sw::Animator>()->IsInState("Death"));
  EXPECT_TRUE(player->GetComponent<sw::Rigidbody>()->isKinematic);
  RunFor(1.4f);
  EXPECT_EQ(arrow->parent(), move->headBond.Get());
  RunFor(0.15f);
  EXPECT_EQ(arrow->parent(), quiver) << "back with the parent it had when it struck";
  const std::vector<nlohmann::json> hit = {{{"event", "arrowhit"}, {"id", 1}}};
  EXPECT_EQ(trace.Events("arrowhit"), hit);
}

TEST_F(MoveCtrlTest, TheClimbReachesEachWaypointOnTime) {
  TraceFile trace;
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  auto* move = player->GetComponent<PlayerMove>();
  GameStateManager::GotoState<StartGameState>();
  GameStateManager::GotoState<EndGameState>();
  std::vector<sw::Ref<sw::GameObject>> path;
  for (const sw::Vec3& p : {sw::Vec3(0, 0, 5), sw::Vec3(0, 6, 5), sw::Vec3(0, 6, 4)}) {
    sw::GameObject* point = scene->CreateGameObject("Waypoint", level);
    point->transform().SetPosition(p);
    path.emplace_back(point);
  }
  ASSERT_TRUE(move->bow && move->ax);
  EXPECT_FALSE(move->bow->activeSelf());
  EXPECT_TRUE(move->ax->activeSelf());

  const double begin = sw::Time::timeAsDouble();
  move->ClimbTower(path);
  EXPECT_TRUE(player->GetComponent<sw::Rigidbody>()->isKinematic);
  // The first moment each waypoint is reached, and the facing there.
  double reached[3] = {-1, -1, -1};
  sw::Vec3 facing[3];
  while (sw::Time::timeAsDouble() - begin < 2.0) {
    RunFrames(1);
    for (int k = 0; k < 3; ++k) {
      if (reached[k] < 0 &&
          glm::length(player->transform().position() - path[k]->transform().position()) < 1e-3f) {
        reached[k] = sw::Time::timeAsDouble() - begin;
        facing[k] = player->transform().eulerAngles();
      }
    }
  }
  const double frame = 1.0 / 60.0;
  const double due[3] = {0.5, 1.5, 1.6};
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(reached[k], due[k] - 1e-4) << "waypoint " << k;
    EXPECT_LE(reached[k], due[k] + 3 * frame) << "waypoint " << k;
  }
  EXPECT_NEAR(facing[0].y, 0.0f, 0.5f);
  EXPECT_NEAR(player->transform().eulerAngles().y, 180.0f, 0.5f);
  EXPECT_TRUE(move->bow->activeSelf());
  EXPECT_FALSE(move->ax->activeSelf());
  EXPECT_EQ(player->GetComponentInChildren<sw::Animator>(true)->GetFloat(
                sw::Animator::StringToHash("Speed")),
            0.0f)
      << "it stands";
  // The player's end of the climb: the follow camera stops and its first child, the figure, hides.
  EXPECT_FALSE(player->GetComponent<CameraCtrl>()->enabled());
  EXPECT_FALSE(player->GetChild(0)->activeSelf());
  EXPECT_EQ(trace.Events("climb"),
            (std::vector<nlohmann::json>{{{"event", "climb"}, {"id", 1}, {"phase", "start"}},
                                         {{"event", "climb"}, {"id", 1}, {"phase", "end"}}}));
}

// The turning rule both kinds of character follow, from facing +z.
struct Turn {
  sw::Vec3 direction;
  float seconds;
  float yaw;  // the heading after the turn, degrees
};

class TurnTest : public ::testing::TestWithParam<Turn> {};

TEST_P(TurnTest, ATurnClosesTenTimesItsSecondsOfTheGapAboutTheVerticalOnly) {
  const Turn turn = GetParam();
  const sw::Quat facing =
      MoveCtrl::TurnedTowards(sw::Quat(1, 0, 0, 0), turn.direction, turn.seconds);
  const sw::Vec3 forward = facing * sw::Vec3(0, 0, 1);
  EXPECT_NEAR(forward.y, 0.0f, 1e-6f) << "no pitch";
  EXPECT_NEAR(glm::length(forward), 1.0f, 1e-5f);
  EXPECT_NEAR(sw::math::Atan2(forward.x, forward.z) * sw::math::kRad2Deg, turn.yaw, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, TurnTest,
    ::testing::Values(Turn{{1, 0, 0}, 0.05f, 45.0f},  // half the gap
                      Turn{{1, 0, 0}, 0.1f, 90.0f},   // all of it
                      Turn{{1, 0, 0}, 0.5f, 90.0f},   // never past it
                      Turn{{1, 0, 0}, 0.0f, 0.0f}, Turn{{-2, 0, 0}, 0.1f, -90.0f},
                      Turn{{3, 4, 0}, 0.1f, 90.0f},  // a target above: the turn stays level
                      Turn{{0, 5, 0}, 0.1f, 0.0f},   // straight up: no heading to turn to
                      Turn{{0, 0, 0}, 0.1f, 0.0f}));

}  // namespace
