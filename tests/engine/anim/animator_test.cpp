#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/scene_loader.h"
#include "engine/fields/asset_cache.h"
#include "engine/fx/particle_system.h"
#include "tests/engine/anim/fixture_character.h"

namespace sw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

float AngleBetween(const Quat& a, const Quat& b) {
  const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
  return 2.0f * std::acos(d) * math::kRad2Deg;
}

// The game's character controller on the fixture rig.
class AnimatorTest : public testing::Test {
 protected:
  AnimatorTest() : character(scene, {0.9f, 0.2f, 0.2f, 1}, Vec3(0.0f)) {
    Time::Reset();
    SetDataFolder(SW_DATA_DIR);
    scene.SetRenderEnabled(false);
    animator = character.root->AddComponent<Animator>();
    std::string error;
    // Through the scene's cache, as the scene data's animators get theirs.
    animator->SetController(scene.System<AssetCache>().Load<AnimatorController>(
        "anim/character.controller.json", &error));
    EXPECT_EQ(error, "");
  }
  ~AnimatorTest() override { Time::Reset(); }

  void Seconds(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      scene.RunFrame(kFrame);
    }
  }
  Transform& Joint(const char* path) { return *character.root->transform().Find(path); }

  const int speed = Animator::StringToHash("Speed");
  const int fall = Animator::StringToHash("Fall");
  Scene scene;
  testing_rig::FixtureCharacter character;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TheCharacterControllerDrivesEveryJointOfTheRig) {
  ASSERT_NE(animator->asset(), nullptr);
  for (const char* state : {"Idle", "Run", "Cut", "Fall", "Climb", "Shoot", "Death"}) {
    EXPECT_GE(animator->asset()->FindState(Animator::StringToHash(state)), 0) << state;
  }
  EXPECT_GE(animator->asset()->FindParameter(speed), 0);
  EXPECT_GE(animator->asset()->FindParameter(fall), 0);
  EXPECT_EQ(animator->asset()->joints().size(), 11u);
  // Every joint a clip names exists on the rig, so nothing is silently left unanimated.
  for (const std::string& joint : animator->asset()->joints()) {
    bool found = false;
    for (const char* path : {"Hips", "Hips/Spine", "Hips/Spine/Head", "Hips/Spine/ArmL",
                             "Hips/Spine/ArmL/ElbowL", "Hips/Spine/ArmR", "Hips/Spine/ArmR/ElbowR",
                             "Hips/LegL", "Hips/LegL/KneeL", "Hips/LegR", "Hips/LegR/KneeR"}) {
      found = found || Joint(path).gameObject().name == joint;
    }
    EXPECT_TRUE(found) << joint;
  }
  EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, SpeedMovesBetweenIdleAndRunAndTheClimbEndsStanding) {
  animator->SetFloat(speed, 1.0f);
  Seconds(0.1f);
  EXPECT_EQ(animator->currentStateName(), "Run");
  // The legs swing in opposite phase through a full stride.
  float widest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    Seconds(kFrame);
    widest = std::max(widest, AngleBetween(Joint("Hips/LegL").localRotation(),
                                           Joint("Hips/LegR").localRotation()));
  }
  EXPECT_GT(widest, 70.0f);

  // The climb: Run(1), then Climb, then Run(0.5), then Run(0).
  animator->Play("Climb");
  EXPECT_EQ(animator->currentStateName(), "Climb");
  Seconds(1.0f);
  EXPECT_EQ(animator->currentStateName(), "Climb");
  animator->SetFloat(speed, 0.5f);
  Seconds(0.1f);
  animator->SetFloat(speed, 0.0f);
  Seconds(0.5f);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_EQ(animator->GetFloat(speed), 0.0f);
}

TEST_F(AnimatorTest, CutPlaysAtOnceSwingsTheAxeOverheadAndReturns) {
  animator->SetFloat(speed, 1.0f);
  Seconds(0.3f);
  animator->Play(Animator::StringToHash("Cut"));
  EXPECT_EQ(animator->currentStateName(), "Cut");
  EXPECT_EQ(animator->stateTime(), 0.0f);
  Seconds(0.12f);
  // Wound up: the axe head is above the character's head.
  EXPECT_GT(character.axe->transform().TransformPoint({0, -0.5f, 0}).y,
            Joint("Hips/Spine/Head").position().y);
  // Asked again mid-swing, the swing goes on rather than restarting.
  const float into = animator->stateTime();
  animator->Play("Cut");
  EXPECT_EQ(animator->stateTime(), into);
  // The legs run on under the chop: a full stride, where the chop alone would barely move them.
  const Quat legAtWindUp = Joint("Hips/LegL").localRotation();
  float stride = 0.0f;
  auto track = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Seconds(kFrame);
      stride = std::max(stride, AngleBetween(Joint("Hips/LegL").localRotation(), legAtWindUp));
    }
  };
  track(5);
  // At the strike the axe is down in front, at trunk height.
  const Vec3 blade = character.axe->transform().TransformPoint({0, -0.5f, 0});
  EXPECT_GT(blade.z, 0.4f);
  EXPECT_LT(blade.y, 1.4f);
  track(15);
  EXPECT_GT(stride, 60.0f);
  EXPECT_EQ(animator->currentStateName(), "Cut");
  Seconds(0.2f);
  EXPECT_EQ(animator->currentStateName(), "Run");
}

TEST_F(AnimatorTest, UnderAChopTheUnmaskedJointsMoveExactlyAsARunnersDo) {
  // A second character runs beside the first at the same blended pace; the first chops on the
  // run. Once the short fade into the chop is over, the joints the chop leaves alone carry the
  // runner's very pose, and the ones it drives do not.
  testing_rig::FixtureCharacter other(scene, {0.2f, 0.2f, 0.9f, 1}, Vec3(3, 0, 0));
  Animator* runner = other.root->AddComponent<Animator>();
  runner->SetController(scene.System<AssetCache>().Load<AnimatorController>(
      "anim/character.controller.json", nullptr));
  for (Animator* a : {animator, runner}) {
    a->SetFloat(speed, 0.7f);  // between jog and run: two clips mixed
  }
  Seconds(0.4f);
  animator->Play("Cut");
  Seconds(0.1f);
  const char* followers[] = {"Hips", "Hips/LegL", "Hips/LegL/KneeL", "Hips/LegR",
                             "Hips/LegR/KneeR"};
  const char* chopping[] = {"Hips/Spine/ArmR", "Hips/Spine/ArmR/ElbowR", "Hips/Spine/ArmL"};
  float armsApart = 0.0f;
  for (int frame = 0; frame < 20; ++frame) {
    Seconds(kFrame);
    ASSERT_EQ(animator->currentStateName(), "Cut");
    for (const char* path : followers) {
      const Transform& mine = Joint(path);
      const Transform& theirs = *other.root->transform().Find(path);
      EXPECT_EQ(mine.localPosition(), theirs.localPosition()) << path << " frame " << frame;
      EXPECT_EQ(mine.localRotation(), theirs.localRotation()) << path << " frame " << frame;
    }
    for (const char* path : chopping) {
      armsApart =
          std::max(armsApart, AngleBetween(Joint(path).localRotation(),
                                           other.root->transform().Find(path)->localRotation()));
    }
  }
  EXPECT_GT(armsApart, 30.0f);
}

TEST_F(AnimatorTest, FallTriggerKnocksDownOnceAndGetsBackUp) {
  const float standing = Joint("Hips").position().y;
  animator->SetTrigger(fall);
  Seconds(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Fall");
  EXPECT_FALSE(animator->GetBool(fall));  // used up by the transition
  Seconds(0.5f);
  EXPECT_LT(Joint("Hips").position().y, 0.3f);  // lying on the ground
  Seconds(1.0f);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  Seconds(0.3f);
  EXPECT_NEAR(Joint("Hips").position().y, standing, 0.03f);

  // A second knock-down while still falling starts the fall again.
  animator->SetTrigger(fall);
  Seconds(0.5f);
  animator->SetTrigger(fall);
  Seconds(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Fall");
  EXPECT_LT(animator->stateTime(), 0.05f);
}

TEST_F(AnimatorTest, DeathHoldsAndIgnoresAKnockDown) {
  animator->Play("Death");
  Seconds(1.5f);
  EXPECT_EQ(animator->currentStateName(), "Death");
  EXPECT_LT(Joint("Hips").position().y, 0.3f);
  animator->SetTrigger(fall);
  Seconds(0.5f);
  EXPECT_EQ(animator->currentStateName(), "Death");
  EXPECT_TRUE(animator->GetBool(fall));  // still pending, as nothing took it
}

TEST_F(AnimatorTest, ShootRaisesTheBowArmAndFallsBackToIdle) {
  animator->Play("Shoot");
  Seconds(0.5f);
  // The bow arm points forward at shoulder height.
  const Transform& arm = Joint("Hips/Spine/ArmL");
  const Vec3 hand = Joint("Hips/Spine/ArmL/ElbowL/HandL").position();
  EXPECT_NEAR(hand.y, arm.position().y, 0.12f);
  EXPECT_GT(glm::length(Vec2(hand.x, hand.z) - Vec2(arm.position().x, arm.position().z)), 0.45f);
  Seconds(1.0f);
  EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, TimeScaleZeroHoldsStateAndPose) {
  animator->SetFloat(speed, 1.0f);
  Seconds(0.3f);
  const Quat arm = Joint("Hips/Spine/ArmL").localRotation();
  const float into = animator->stateTime();
  Time::SetTimeScale(0.0f);
  animator->SetTrigger(fall);
  Seconds(1.0f);
  EXPECT_EQ(animator->currentStateName(), "Run");
  EXPECT_EQ(animator->stateTime(), into);
  EXPECT_EQ(Joint("Hips/Spine/ArmL").localRotation(), arm);
  Time::SetTimeScale(1.0f);
  Seconds(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Fall");
}

TEST_F(AnimatorTest, ACopiedCharacterAnimatesItsOwnJoints) {
  GameObject* copy = scene.Instantiate(*character.root);
  copy->transform().SetPosition(Vec3(3, 0, 0));
  auto* copied = copy->GetComponent<Animator>();
  ASSERT_NE(copied, nullptr);
  const Quat restL = Joint("Hips/Spine/ArmL").localRotation();
  copied->SetFloat(speed, 1.0f);
  Seconds(0.2f);
  EXPECT_EQ(copied->currentStateName(), "Run");
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_GT(AngleBetween(copy->transform().Find("Hips/Spine/ArmL")->localRotation(), restL), 20.0f);
  scene.Destroy(copy);
  Seconds(0.1f);  // the destroyed copy leaves the animation step without a trace
}

// Characters often play the same clip at the same moment, and the step samples it once for all of
// them: each joint must still take the very pose its character would have alone.
TEST(AnimatorSharingTest, CharactersSharingAStepMoveExactlyAsEachWouldAlone) {
  struct Plan {
    float speed;
    float speedAt;  // seconds
    const char* play;
    float playAt;
  };
  const Plan plans[] = {
      {0.0f, 0.0f, nullptr, 0.0f},  // idle
      {0.0f, 0.0f, nullptr, 0.0f},  // idle at the same time: every sample shared
      {1.0f, 0.0f, nullptr, 0.0f},  // running
      {1.0f, 0.0f, "Cut", 0.3f},    // running, then chopping over the same run
      {0.7f, 0.0f, nullptr, 0.0f},  // between jog and run: two clips mixed
      {0.7f, 0.1f, nullptr, 0.0f},  // the same a little later
      {0.7f, 0.1f, "Fall", 0.5f},   // and knocked down
  };
  Time::Reset();
  SetDataFolder(SW_DATA_DIR);
  struct World {
    Scene scene;
    std::vector<std::unique_ptr<testing_rig::FixtureCharacter>> characters;
    std::vector<Animator*> animators;
  };
  const auto add = [](World& world) {
    world.characters.push_back(std::make_unique<testing_rig::FixtureCharacter>(
        world.scene, Color{0.5f, 0.5f, 0.5f, 1}, Vec3(3.0f * world.characters.size(), 0, 0)));
    auto* animator = world.characters.back()->root->AddComponent<Animator>();
    animator->SetController(world.scene.System<AssetCache>().Load<AnimatorController>(
        "anim/character.controller.json", nullptr));
    world.animators.push_back(animator);
  };
  World shared;
  shared.scene.SetRenderEnabled(false);
  std::vector<std::unique_ptr<World>> alone;
  for (size_t i = 0; i < std::size(plans); ++i) {
    add(shared);
    alone.push_back(std::make_unique<World>());
    alone.back()->scene.SetRenderEnabled(false);
    add(*alone.back());
  }
  const char* joints[] = {
      "Hips",      "Hips/Spine",     "Hips/Spine/Head", "Hips/Spine/ArmL", "Hips/Spine/ArmR/ElbowR",
      "Hips/LegL", "Hips/LegR/KneeR"};
  for (int frame = 0; frame < 90; ++frame) {
    const float t = static_cast<float>(frame) * kFrame;
    for (size_t i = 0; i < std::size(plans); ++i) {
      for (Animator* a : {shared.animators[i], alone[i]->animators[0]}) {
        if (t >= plans[i].speedAt) {
          a->SetFloat(Animator::StringToHash("Speed"), plans[i].speed);
        }
        if (plans[i].play != nullptr && frame == static_cast<int>(plans[i].playAt / kFrame)) {
          a->Play(plans[i].play);
        }
      }
      alone[i]->scene.RunFrame(kFrame);
    }
    shared.scene.RunFrame(kFrame);
    for (size_t i = 0; i < std::size(plans); ++i) {
      for (const char* path : joints) {
        const Transform& mine = *shared.characters[i]->root->transform().Find(path);
        const Transform& solo = *alone[i]->characters[0]->root->transform().Find(path);
        ASSERT_EQ(mine.localPosition(), solo.localPosition())
            << "character " << i << " " << path << " frame " << frame;
        ASSERT_EQ(mine.localRotation(), solo.localRotation())
            << "character " << i << " " << path << " frame " << frame;
      }
    }
  }
  Time::Reset();
}

void ReadEveryPose(const Transform& t) {
  t.localPosition();
  for (int i = 0; i < t.childCount(); ++i) {
    ReadEveryPose(*t.GetChild(i));
  }
}

// A step leaves the joints' pose owed until something needs it. Whatever reads it, and whenever,
// must see what a character whose every joint is read after every frame shows.
TEST(AnimatorOwedPoseTest, WhatTheJointsShowDoesNotDependOnWhenTheyAreRead) {
  Time::Reset();
  SetDataFolder(SW_DATA_DIR);
  struct World {
    World() : character(scene, {0.5f, 0.5f, 0.5f, 1}, Vec3(1, 0, 2)) {
      scene.SetRenderEnabled(false);
      animator = character.root->AddComponent<Animator>();
      animator->SetController(scene.System<AssetCache>().Load<AnimatorController>(
          "anim/character.controller.json", nullptr));
    }
    Transform& Joint(const char* path) { return *character.root->transform().Find(path); }
    Scene scene;
    testing_rig::FixtureCharacter character;
    Animator* animator = nullptr;
  };
  World watched;  // every joint read after every frame: each pose written at its step
  World lazy;     // read now and then, in the ways play reads it
  const char* joints[] = {"Hips", "Hips/Spine", "Hips/Spine/ArmR", "Hips/Spine/ArmR/ElbowR",
                          "Hips/LegL/KneeL"};
  std::vector<std::pair<Vec3, Quat>> shown(std::size(joints));
  const auto watch = [&] {
    for (size_t j = 0; j < std::size(joints); ++j) {
      shown[j] = {watched.Joint(joints[j]).localPosition(),
                  watched.Joint(joints[j]).localRotation()};
    }
  };
  const auto expectShown = [&](const char* how, int frame) {
    for (size_t j = 0; j < std::size(joints); ++j) {
      EXPECT_EQ(lazy.Joint(joints[j]).localPosition(), shown[j].first)
          << how << ", frame " << frame << ", " << joints[j];
      EXPECT_EQ(lazy.Joint(joints[j]).localRotation(), shown[j].second)
          << how << ", frame " << frame << ", " << joints[j];
    }
  };
  const int speed = Animator::StringToHash("Speed");
  watch();
  for (int frame = 0; frame < 150; ++frame) {
    // Play changes the parameters and the states between the steps, for both alike.
    const float pace = frame < 60 ? 0.02f * static_cast<float>(frame) : 0.4f;
    World* both[] = {&watched, &lazy};
    if (frame % 7 == 3) {
      // A read after a change of the parameters and before the step: the pose of the last step.
      lazy.animator->SetFloat(speed, pace);
      expectShown("read after a new speed", frame);
      watched.animator->SetFloat(speed, pace);
    } else {
      for (World* w : both) {
        w->animator->SetFloat(speed, pace);
      }
    }
    for (World* w : both) {
      if (frame == 30 || frame == 33) {
        w->animator->Play("Cut");  // a fade from the pose shown; again mid-swing: goes on
      }
      if (frame == 70) {
        w->animator->SetTrigger("Fall");
      }
      if (frame == 110) {
        w->animator->Play("Shoot");
      }
      if (frame == 100) {
        Time::SetTimeScale(0.0f);
      }
      if (frame == 104) {
        Time::SetTimeScale(1.0f);
      }
      if (frame == 125) {
        w->animator->SetEnabled(false);  // the joints keep the last pose
      }
      if (frame == 135) {
        w->animator->SetEnabled(true);
      }
      w->scene.RunFrame(kFrame);
      if (w == &watched) {
        ReadEveryPose(watched.character.root->transform());  // each written at its step
      }
      if (frame == 47) {
        w->Joint("Hips/Spine/ArmR")
            .SetLocalPosition(Vec3(0.4f, 0.5f, 0.0f));  // until the next step
      }
    }
    watch();
    if (frame == 47) {
      expectShown("read after a joint was placed by hand", frame);
    }
    switch (frame % 5) {
      case 0: {
        // Through a world pose below a joint: the hand's, then every joint's own.
        const Transform& hand = lazy.Joint("Hips/Spine/ArmR/ElbowR/HandR");
        EXPECT_EQ(hand.position(), watched.Joint("Hips/Spine/ArmR/ElbowR/HandR").position())
            << frame;
        expectShown("read through the hand", frame);
        break;
      }
      case 1: {
        // A world rotation, then a local one.
        EXPECT_EQ(lazy.Joint("Hips/Spine/Head").rotation(),
                  watched.Joint("Hips/Spine/Head").rotation())
            << frame;
        expectShown("read through the head's turn", frame);
        break;
      }
      case 2:
        if (frame == 92) {
          // A copy of the character takes its pose as it shows.
          GameObject* copy = lazy.scene.Instantiate(*lazy.character.root);
          EXPECT_EQ(copy->transform().Find("Hips/Spine/ArmR")->localRotation(), shown[2].second);
          lazy.scene.Destroy(copy);
        }
        break;  // most frames: not read at all
      default:
        if (frame == 29 || frame == 69 || frame == 109) {
          // Only the joints above the hand, just before a fade starts from the whole pose.
          EXPECT_EQ(lazy.Joint("Hips/Spine/ArmR/ElbowR/HandR").position(),
                    watched.Joint("Hips/Spine/ArmR/ElbowR/HandR").position())
              << frame;
        }
        break;
    }
  }
  expectShown("read at the end", 150);
  Time::Reset();
}

// The rig as scene data (a template the character files can start from), loaded the way a level
// loads its characters.
TEST_F(AnimatorTest, ACharacterTemplateFromSceneDataAnimatesItsCopies) {
  std::string error;
  GameObject* rig = LoadTemplate(scene, SW_TEST_DIR "/engine/anim/fixtures/character.json", &error);
  ASSERT_NE(rig, nullptr) << error;
  GameObject* first = scene.Instantiate(*rig);
  GameObject* second = scene.Instantiate(*rig);
  auto* a = first->GetComponent<Animator>();
  auto* b = second->GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->asset(), nullptr);
  EXPECT_EQ(a->asset(), animator->asset());  // one controller, read once for the scene
  b->Play("Death");
  a->SetFloat(speed, 1.0f);
  Seconds(1.2f);
  EXPECT_EQ(a->currentStateName(), "Run");
  EXPECT_EQ(b->currentStateName(), "Death");
  EXPECT_LT(second->transform().Find("Hips")->position().y, 0.3f);
  EXPECT_GT(first->transform().Find("Hips")->position().y, 0.8f);

  // The multiplier glow waits for its play.
  auto* buff = first->transform().Find("Buff")->gameObject().GetComponent<ParticleSystem>();
  ASSERT_NE(buff, nullptr);
  EXPECT_FALSE(buff->isPlaying());
  buff->Play();
  Seconds(0.1f);
  EXPECT_GT(buff->particleCount(), 0);
}

TEST(AnimatorControllerTest, BadAssetsAreRejectedWithThePlace) {
  struct Case {
    const char* json;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"states": []})", "/states"},
      {R"({"states": [{"name": "A"}]})", "/states/0"},
      {R"({"states": [{"name": "A", "clip": "missing.clip.json"}]})", "missing.clip.json"},
      {R"({"parameters": [{"name": "S", "type": "vector"}], "states": []})", "/parameters/0/type"},
      {R"({"states": [{"name": "A", "clip": "engine/anim/fixtures/wave.clip.json"},
                      {"name": "B", "clip": "engine/anim/fixtures/wave.clip.json",
                       "mask": ["Hips"], "under": "A"}]})",
       "/states/1/mask"},
      {R"({"states": [{"name": "A", "clip": "engine/anim/fixtures/wave.clip.json",
                       "mask": ["ArmR"], "under": "A"}]})",
       "/states/0"},
      {R"({"parameters": [{"name": "S"}],
           "states": [{"name": "A", "blend": {"parameter": "T", "clips": []}}]})",
       "/states/0/blend/parameter"},
  };
  for (const Case& c : cases) {
    AnimatorController controller;
    std::string error;
    EXPECT_FALSE(controller.Read(nlohmann::json::parse(c.json), SW_TEST_DIR, "fixture", &error))
        << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(AnimatorController::Load("/nonexistent/x.controller.json", &error), nullptr);
  EXPECT_NE(error.find("x.controller.json"), std::string::npos);
}

TEST(AnimationClipTest, KeysAreHitExactlyLoopsWrapAndOneShotsHold) {
  AnimationClip clip;
  std::string error;
  ASSERT_TRUE(clip.Read(nlohmann::json::parse(R"({"length": 1, "loop": true, "tracks": {
      "A": {"pos": [[0, 0, 0, 0], [0.25, 1, 0, 0], [0.5, 0, 0, 0], [0.75, -1, 0, 0],
                    [1, 0, 0, 0]]}}})"),
                        "clip", &error))
      << error;
  EXPECT_NEAR(clip.Sample(0, clip.ClipTime(0.25f)).offset.x, 1.0f, 1e-6f);
  EXPECT_NEAR(clip.Sample(0, clip.ClipTime(1.75f)).offset.x, -1.0f, 1e-6f);
  EXPECT_GT(clip.Sample(0, clip.ClipTime(0.1f)).offset.x, 0.0f);

  AnimationClip once;
  ASSERT_TRUE(once.Read(nlohmann::json::parse(R"({"length": 0.5, "tracks": {
      "A": {"rot": [[0, 0, 0, 0], [0.5, 90, 0, 0]]}}})"),
                        "clip", &error));
  EXPECT_EQ(once.ClipTime(3.0f), 0.5f);
  EXPECT_LT(AngleBetween(once.Sample(0, once.ClipTime(3.0f)).rotation, math::Euler(90, 0, 0)),
            0.1f);  // degrees; acos near 1 is coarse in float

  // Between the keys the curve runs smoothly, through the seam of the loop too: a sine through
  // five keys, sampled over two turns, stays near the sine and never jumps.
  float previous = clip.Sample(0, clip.ClipTime(0.0f)).offset.x;
  for (int i = 1; i <= 128; ++i) {
    const float t = static_cast<float>(i) / 64.0f;
    const float x = clip.Sample(0, clip.ClipTime(t)).offset.x;
    EXPECT_NEAR(x, std::sin(2.0f * math::kPi * t), 0.1f) << "t " << t;
    EXPECT_LT(std::abs(x - previous), 0.11f) << "t " << t;
    previous = x;
  }

  // A track whose keys start late and end early holds its end keys' rotations exactly, and
  // moves only between them.
  AnimationClip late;
  ASSERT_TRUE(late.Read(nlohmann::json::parse(R"({"length": 1, "tracks": {
      "A": {"rot": [[0.2, 10, 20, 30], [0.5, 40, 0, 0], [0.8, -15, 5, 0]]}}})"),
                        "clip", &error));
  for (float t : {0.0f, 0.1f, 0.2f}) {
    EXPECT_EQ(late.Sample(0, t).rotation, math::Euler(10, 20, 30)) << t;
  }
  for (float t : {0.8f, 0.9f, 1.0f}) {
    EXPECT_EQ(late.Sample(0, t).rotation, math::Euler(-15, 5, 0)) << t;
  }
  EXPECT_LT(AngleBetween(late.Sample(0, 0.5f).rotation, math::Euler(40, 0, 0)), 0.1f);
  EXPECT_GT(AngleBetween(late.Sample(0, 0.35f).rotation, math::Euler(10, 20, 30)), 5.0f);
  EXPECT_GT(AngleBetween(late.Sample(0, 0.35f).rotation, math::Euler(40, 0, 0)), 5.0f);
  EXPECT_EQ(late.Sample(0, 0.5f).offset, Vec3(0.0f));  // no position keys: no offset

  // Keys out of order are a data fault, not a silent jump.
  AnimationClip bad;
  EXPECT_FALSE(bad.Read(nlohmann::json::parse(R"({"length": 1, "tracks": {
      "A": {"rot": [[0.5, 0, 0, 0], [0.2, 1, 0, 0]]}}})"),
                        "clip", &error));
  EXPECT_NE(error.find("/tracks/A/rot/1"), std::string::npos) << error;
}

}  // namespace
}  // namespace sw
