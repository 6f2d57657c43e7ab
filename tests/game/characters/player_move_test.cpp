#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "character_fixture.h"
#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/physics/capsule_collider.h"
#include "engine/render/camera.h"
#include "game/characters/camera_ctrl.h"
#include "game/characters/drag_ctrl.h"
#include "game/characters/player_move.h"
#include "game/economy/tree_ctrl.h"

namespace {

class PlayerMoveTest : public sw::test::CharacterTest {
 protected:
  void Press(const sw::Vec2& p) {
    sw::Input::BeginFrame();
    sw::Input::PointerDown(p);
    scene->RunFrame(1.0f / 60.0f);
  }
  void Move(const sw::Vec2& p) {
    sw::Input::BeginFrame();
    sw::Input::PointerMove(p);
    scene->RunFrame(1.0f / 60.0f);
  }
  void Release(const sw::Vec2& p) {
    sw::Input::BeginFrame();
    sw::Input::PointerUp(p);
    scene->RunFrame(1.0f / 60.0f);
  }
};

// Each step of a drag and what the joystick reports in its frame.
struct DragStep {
  enum Kind { Down, MoveTo, Up, Idle } kind;
  sw::Vec2 at;
  std::optional<sw::Vec2> reported;  // none: nothing reported
  float anchorX;                     // the anchor after the frame
};

TEST_F(PlayerMoveTest, TheJoystickReportsTheClampedOffsetAndTrailsTheFinger) {
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  auto* drag = player->GetComponent<DragCtrl>();
  ASSERT_FLOAT_EQ(drag->FollowSpeed, 5.0f);
  std::vector<sw::Vec2> reports;
  drag->onJoyStickInput = sw::Action([&] { reports.push_back(drag->report()); });
  // 1 - exp(-FollowSpeed x frame time) of 40 pixels
  const float trail = 40.0f * (1.0f - std::exp(-5.0f / 60.0f));
  const std::vector<DragStep> steps = {
      {DragStep::Down, {100, 100}, std::nullopt, 100},
      {DragStep::MoveTo, {110, 100}, sw::Vec2(10, 0), 100},
      {DragStep::MoveTo, {100, 93}, sw::Vec2(0, -7), 100},
      {DragStep::MoveTo, {140, 100}, sw::Vec2(30, 0), 100 + trail},
      {DragStep::Up, {140, 100}, sw::Vec2(0, 0), 100 + trail},
      {DragStep::Idle, {}, sw::Vec2(0, 0), 100 + trail},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const DragStep& s = steps[i];
    reports.clear();
    switch (s.kind) {
      case DragStep::Down:
        Press(s.at);
        break;
      case DragStep::MoveTo:
        Move(s.at);
        break;
      case DragStep::Up:
        Release(s.at);
        break;
      case DragStep::Idle:
        RunFrames(1);
        break;
    }
    if (s.reported) {
      ASSERT_EQ(reports.size(), 1u) << "step " << i;
      EXPECT_NEAR(reports[0].x, s.reported->x, 1e-4f) << "step " << i;
      EXPECT_NEAR(reports[0].y, s.reported->y, 1e-4f) << "step " << i;
    } else {
      EXPECT_TRUE(reports.empty()) << "step " << i;
    }
    EXPECT_NEAR(drag->anchor().x, s.anchorX, 1e-3f) << "step " << i;
  }

  // The release frame and the Idle frame were zero reports 1 and 2 of 120.
  reports.clear();
  RunFrames(117);
  EXPECT_EQ(reports.size(), 117u);
  RunFrames(5);
  EXPECT_EQ(reports.size(), 118u) << "120 zero reports in all";

  // A new press during the zero reports stops them; its release starts a fresh run of 120.
  Press({50, 50});
  Release({50, 50});
  RunFrames(40);
  Press({50, 50});
  reports.clear();
  for (int i = 0; i < 10; ++i) {
    Move({60, 50});
  }
  EXPECT_EQ(reports, std::vector<sw::Vec2>(10, sw::Vec2(10, 0))) << "the offset, no zeros";
  reports.clear();
  Release({60, 50});
  RunFrames(200);
  EXPECT_EQ(reports, std::vector<sw::Vec2>(120, sw::Vec2(0, 0)));
}

TEST_F(PlayerMoveTest, KeysSteerAtFullDeflectionAndLetGoLikeAFinger) {
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  auto* drag = player->GetComponent<DragCtrl>();
  std::vector<sw::Vec2> reports;
  drag->onJoyStickInput = sw::Action([&] { reports.push_back(drag->report()); });
  sw::Input::BeginFrame();
  sw::Input::KeyDown("Up");
  sw::Input::KeyDown("D");
  scene->RunFrame(1.0f / 60.0f);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NEAR(glm::length(reports[0]), 30.0f, 1e-4f);
  EXPECT_NEAR(reports[0].x, reports[0].y, 1e-4f);
  sw::Input::KeyUp("Up");
  sw::Input::KeyUp("D");
  sw::Input::SetLeftStick({0.0f, -0.5f});
  reports.clear();
  RunFrames(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NEAR(reports[0].y, -15.0f, 1e-4f) << "the stick at its own deflection";
  sw::Input::SetLeftStick({0.0f, 0.0f});
  reports.clear();
  RunFrames(130);
  EXPECT_EQ(reports.size(), 120u);
  EXPECT_EQ(reports.back(), sw::Vec2(0.0f));
}

TEST_F(PlayerMoveTest, AJoystickOutlivingItsCharacterReportsToNobody) {
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  auto* drag = player->GetComponent<DragCtrl>();
  GameStateManager::GotoState<StartGameState>();
  ASSERT_TRUE(drag->onJoyStickInput) << "the match start gives it its receiver";
  scene->Destroy(player->GetComponent<PlayerMove>());
  RunFrames(1);
  ASSERT_EQ(player->GetComponent<PlayerMove>(), nullptr);
  // Steering on would reach the destroyed character if the callback held it.
  Press({270, 300});
  for (int i = 0; i < 5; ++i) {
    Move({270, 330});
  }
  EXPECT_EQ(drag->report(), sw::Vec2(0, 30));
}

TEST_F(PlayerMoveTest, UpOnTheScreenFollowsTheCameraHeading) {
  scene->Find("Main Camera")->transform().SetLocalEulerAngles({42.0f, 90.0f, 0.0f});
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  GameStateManager::GotoState<StartGameState>();
  Press({270, 300});
  for (int i = 0; i < 60; ++i) {
    Move({270, 330});
  }
  const sw::Vec3 dir = glm::normalize(player->GetComponent<PlayerMove>()->moveDir());
  EXPECT_NEAR(dir.x, 1.0f, 1e-3f);
  EXPECT_NEAR(dir.z, 0.0f, 1e-3f);
  EXPECT_GT(player->transform().position().x, 3.0f);
  EXPECT_NEAR(player->transform().position().z, 0.0f, 0.05f);
  EXPECT_NEAR(player->transform().eulerAngles().y, 90.0f, 1.0f) << "turned to where it walks";
}

TEST_F(PlayerMoveTest, AtFullDeflectionItWalksMoveSpeedUnitsASecond) {
  sw::GameObject* player = SpawnPlayer({0, 0, -10});
  auto* move = player->GetComponent<PlayerMove>();
  GameStateManager::GotoState<StartGameState>();
  Press({270, 300});
  for (int i = 0; i < 60; ++i) {
    Move({270, 330});
  }
  ASSERT_NEAR(move->animSpeed(), 1.0f, 1e-3f);
  const float from = player->transform().position().z;
  for (int i = 0; i < 60; ++i) {
    Move({270, 330});
  }
  EXPECT_NEAR(player->transform().position().z - from, move->MoveSpeed, 0.05f);
  EXPECT_FLOAT_EQ(move->MoveSpeed, 5.1f) << "the shipped character's";
}

// A drag at 60 frames a second and the same drag at 15, each move held for a whole number of
// the slower frames: the character must come out where it did, at the same speed.
TEST_F(PlayerMoveTest, TheSameDragWalksTheSamePathAtAnyFrameRate) {
  struct Leg {
    sw::Vec2 offset;  // from the press point, pixels
    float seconds;
  };
  const std::vector<Leg> legs = {{{0, 30}, 0.8f}, {{30, 0}, 0.4f},  {{-20, -20}, 0.6f},
                                 {{0, 12}, 0.4f}, {{25, 15}, 0.2f}, {{-30, 0}, 0.4f},
                                 {{0, 0}, 0.2f},  {{0, -30}, 0.6f}};
  sw::GameObject* player = SpawnPlayer({0, 0, -10});
  auto* move = player->GetComponent<PlayerMove>();
  GameStateManager::GotoState<StartGameState>();
  struct Run {
    sw::Vec3 atLastLeg;
    float speedAtLastLeg;
    sw::Vec3 stopped;
    double stopSeconds;
  };
  const auto drive = [&](float frame) {
    player->transform().SetPosition({0, 0, -10});
    player->transform().SetRotation(sw::Quat(1, 0, 0, 0));
    const sw::Vec2 press(270, 300);
    sw::Input::BeginFrame();
    sw::Input::PointerDown(press);
    scene->RunFrame(frame);
    Run run{};
    for (const Leg& leg : legs) {
      for (int i = 0; i < static_cast<int>(std::lround(leg.seconds / frame)); ++i) {
        sw::Input::BeginFrame();
        sw::Input::PointerMove(press + leg.offset);
        scene->RunFrame(frame);
      }
    }
    run.atLastLeg = player->transform().position();
    run.speedAtLastLeg = move->animSpeed();
    sw::Input::BeginFrame();
    sw::Input::PointerUp(press + legs.back().offset);
    scene->RunFrame(frame);
    const double released = sw::Time::timeAsDouble();
    while (move->animSpeed() > PlayerMove::kStandSpeed &&
           sw::Time::timeAsDouble() < released + 2.0) {
      RunFrames(1, frame);
    }
    run.stopSeconds = sw::Time::timeAsDouble() - released;
    RunFor(1.0f, frame);
    run.stopped = player->transform().position();
    return run;
  };
  const Run fast = drive(1.0f / 60.0f);
  const Run slow = drive(1.0f / 15.0f);
  // A frame late at most: the slower frame sees the finger later, by up to one of its frames.
  const float frameOfWalk = move->MoveSpeed / 15.0f;
  EXPECT_LT(glm::distance(fast.atLastLeg, slow.atLastLeg), frameOfWalk);
  EXPECT_LT(glm::distance(fast.stopped, slow.stopped), 0.05f)
      << "fast (" << fast.stopped.x << ", " << fast.stopped.z << ") slow (" << slow.stopped.x
      << ", " << slow.stopped.z << ")";
  EXPECT_NEAR(fast.speedAtLastLeg, slow.speedAtLastLeg, 0.05f);
  // Released at full speed, it stands within a third of a second either way.
  EXPECT_GT(fast.stopSeconds, 0.2);
  EXPECT_LT(fast.stopSeconds, 0.34);
  EXPECT_NEAR(slow.stopSeconds, fast.stopSeconds, 1.0 / 15.0 + 1e-6);
  EXPECT_NEAR(
      player->GetComponentInChildren<sw::Animator>()->GetFloat(sw::Animator::StringToHash("Speed")),
      move->animSpeed(), 1e-6f);
}

struct Reach {
  int treeId;
  float distance;  // between the tree's axis and the player's
  bool cut;
};

class TreeReachTest : public PlayerMoveTest, public ::testing::WithParamInterface<Reach> {};

// A tree with no segment standing: each cut is asked for and lands on nothing.
TEST_P(TreeReachTest, OnlyOwnTreesWithinReachAreCutEverySevenTenths) {
  const Reach reach = GetParam();
  sw::GameObject* tree = scene->CreateGameObject("Tree", level);
  tree->tag = "Tree";
  tree->layer = scene->layers().NameToLayer("Tree");
  tree->transform().SetPosition({reach.distance, 0, 0});
  auto* trunk = tree->AddComponent<sw::CapsuleCollider>();
  trunk->radius = 0.45f;
  trunk->height = 2.4f;
  trunk->center = {0, 1.2f, 0};
  tree->AddComponent<TreeCtrl>()->id = reach.treeId;
  RunFrames(1);

  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  const auto* animator = player->GetComponentInChildren<sw::Animator>();
  std::vector<double> cuts;
  bool wasCutting = false;
  while (sw::Time::timeAsDouble() < 2.5) {
    RunFrames(1);
    const bool cutting = animator->IsInState("Cut");
    if (cutting && !wasCutting) {
      cuts.push_back(sw::Time::timeAsDouble());
    }
    wasCutting = cutting;
  }
  if (!reach.cut) {
    EXPECT_TRUE(cuts.empty());
    return;
  }
  ASSERT_EQ(cuts.size(), 4u);
  for (size_t i = 1; i < cuts.size(); ++i) {
    EXPECT_GE(cuts[i] - cuts[i - 1], 0.7 - 1e-4);
    // The next physics step after the wait: up to a frame and a step later.
    EXPECT_LE(cuts[i] - cuts[i - 1], 0.7 + 3.0 / 60.0);
  }
  EXPECT_NEAR(player->transform().eulerAngles().y, 90.0f, 0.5f) << "it faces the tree";
}

INSTANTIATE_TEST_SUITE_P(Trees, TreeReachTest,
                         ::testing::Values(Reach{1, 1.8f, true}, Reach{1, 2.1f, false},
                                           Reach{2, 1.0f, false}));

// Two own trees within reach, made in either order: the nearer is cut, whatever order the
// physics query lists them in.
TEST_F(PlayerMoveTest, OfTwoTreesWithinReachTheNearerIsCut) {
  for (const bool nearFirst : {true, false}) {
    std::vector<sw::GameObject*> made;
    for (const float x :
         nearFirst ? std::vector<float>{-1.6f, 1.8f} : std::vector<float>{1.8f, -1.6f}) {
      sw::GameObject* tree = scene->CreateGameObject("Tree", level);
      tree->tag = "Tree";
      tree->layer = scene->layers().NameToLayer("Tree");
      tree->transform().SetPosition({x, 0, 0});
      auto* trunk = tree->AddComponent<sw::CapsuleCollider>();
      trunk->radius = 0.45f;
      trunk->height = 2.4f;
      trunk->center = {0, 1.2f, 0};
      tree->AddComponent<TreeCtrl>()->id = 1;
      made.push_back(tree);
    }
    RunFrames(1);
    sw::GameObject* player = SpawnPlayer({0, 0, 0});
    RunFor(0.1f);
    EXPECT_NEAR(player->transform().eulerAngles().y, 270.0f, 0.5f)
        << "faces the tree at x -1.6; made near one first: " << nearFirst;
    scene->Destroy(player);
    for (sw::GameObject* tree : made) {
      scene->Destroy(tree);
    }
    RunFrames(1);
  }
}

TEST_F(PlayerMoveTest, TheFollowCameraClosesItsGapAtFivePerSecond) {
  sw::GameObject* player = SpawnPlayer({0, 0, 0});
  sw::Transform& camera = scene->Find("Main Camera")->transform();
  const sw::Vec3 offset = camera.position();
  const sw::Quat turn = camera.rotation();
  struct Case {
    float step;
    float expectedK;
  };
  for (const Case c : {Case{0.02f, 0.1f}, Case{0.2f, 1.0f}, Case{0.25f, 1.0f}}) {
    sw::Time::SetFixedDeltaTime(c.step);
    player->transform().SetPosition({0, 0, 0});
    camera.SetPosition(offset);
    // 10 units short of its target on x, and lifted: the height stays.
    camera.SetPosition(offset + sw::Vec3(-10.0f, 1.0f, 0.0f));
    RunFrames(1, c.step);
    ASSERT_EQ(scene->stepsLastFrame(), 1);
    EXPECT_NEAR(camera.position().x, offset.x - 10.0f + 10.0f * c.expectedK, 1e-4f) << c.step;
    EXPECT_FLOAT_EQ(camera.position().y, offset.y + 1.0f);
    EXPECT_NEAR(camera.position().z, offset.z, 1e-4f);
    EXPECT_EQ(camera.rotation(), turn);
  }
  sw::Time::SetFixedDeltaTime(sw::Time::kDefaultFixedDeltaTime);

  // Switched off, it follows no more.
  player->GetComponent<CameraCtrl>()->SetEnabled(false);
  const sw::Vec3 before = camera.position();
  player->transform().SetPosition({5, 0, 5});
  RunFrames(10);
  EXPECT_EQ(camera.position(), before);
}

// A level may start the player far to one side of the field: the camera still comes to frame it
// as it frames a player on the middle line, and keeps doing so wherever the player walks.
TEST_F(PlayerMoveTest, TheFollowCameraFramesAPlayerThatStartsToOneSideAsOneInTheMiddle) {
  sw::Transform& camera = scene->Find("Main Camera")->transform();
  const sw::Vec3 placed = camera.position();
  sw::GameObject* player = SpawnPlayer({12, 0, 3});
  RunFrames(120);
  EXPECT_NEAR(camera.position().x, 12.0f + placed.x, 1e-3f);
  EXPECT_NEAR(camera.position().z, placed.z, 1e-3f);
  EXPECT_FLOAT_EQ(camera.position().y, placed.y);

  player->transform().SetPosition({-4, 0, 8});
  RunFrames(120);
  EXPECT_NEAR(camera.position().x, -4.0f + placed.x, 1e-3f);
  EXPECT_NEAR(camera.position().z, placed.z + 5.0f, 1e-3f);
}

}  // namespace
