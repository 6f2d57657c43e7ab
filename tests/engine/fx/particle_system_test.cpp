/*
 * Plays particle effects in a Scene frame by frame and checks how the particles move, age, pause
 * and die, when their memory is reused, and how bad descriptions are reported. JSON text or a
 * shipped file becomes a ParticleEffect, Make hangs it on an object, Play starts it, and running
 * frames moves the particles that the tests then read. Time is static and shared between tests, so
 * it is reset around them.
 */
#include "engine/fx/particle_system.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/scene_loader.h"
#include "engine/fields/asset_cache.h"
#include "engine/render/camera.h"

namespace sw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Reads the description from inline text; "fixture" stands in for the file name in messages.
// EXPECT is used because ASSERT cannot return from a function with a result, so a refused
// description fails the test but still yields an effect.
std::shared_ptr<const ParticleEffect> Effect(const char* json) {
  auto effect = std::make_shared<ParticleEffect>();
  std::string error;
  EXPECT_TRUE(effect->Read(nlohmann::json::parse(json), "fixture", &error)) << error;
  return effect;
}

class ParticleSystemTest : public testing::Test {
 protected:
  ParticleSystemTest() {
    Time::Reset();
    SetDataFolder(SW_DATA_DIR);
    scene.SetRenderEnabled(false);
  }
  // A test that stops at a failed ASSERT while the time scale is 0 would otherwise leave the clock
  // standing for the next test.
  ~ParticleSystemTest() override { Time::Reset(); }

  // The scene owns the object, so the returned pointer is good only while the object and the scene
  // live. The position is set before the effect, so particles start from the right place.
  ParticleSystem* Make(std::shared_ptr<const ParticleEffect> effect, const Vec3& at = Vec3(0.0f)) {
    GameObject* object = scene.CreateGameObject("Effect");
    object->transform().SetPosition(at);
    auto* system = object->AddComponent<ParticleSystem>();
    system->SetEffect(std::move(effect));
    return system;
  }
  void Seconds(float seconds) {
    // Rounds to whole frames, since a float division may land just below the whole number and a
    // plain cast would lose a frame. Seconds(0.3f) runs 18 frames and Seconds(kFrame) runs one.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      scene.RunFrame(kFrame);
    }
  }

  Scene scene;
};

TEST_F(ParticleSystemTest, TheGamesEffectsLoad) {
  for (const char* path : {"fx/wood_chips.fx.json", "fx/tower_burst.fx.json", "fx/confetti.fx.json",
                           "fx/multiplier_glow.fx.json", "fx/emoji_cry.fx.json"}) {
    std::string error;
    auto effect = ParticleEffect::Load(path, &error);
    ASSERT_NE(effect, nullptr) << error;
    // Every effect plays its course within a few seconds: nothing in the game stops them.
    EXPECT_LT(effect->Length(), 4.0f) << path;
  }
}

// The effects a scene's components name are read once for that scene; another scene (another
// run) reads its own, and a file that failed is read again when it is asked for again.
TEST_F(ParticleSystemTest, EffectsAreSharedWithinTheirSceneOnly) {
  std::string error;
  AssetCache& cache = scene.System<AssetCache>();
  auto first = cache.Load<ParticleEffect>("fx/wood_chips.fx.json", &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(cache.Load<ParticleEffect>("fx/wood_chips.fx.json", &error), first);
  {
    Scene other;
    auto theirs = other.System<AssetCache>().Load<ParticleEffect>("fx/wood_chips.fx.json", &error);
    ASSERT_NE(theirs, nullptr);
    // The first effect is still held here, so a separate reading cannot happen to get the same
    // address.
    EXPECT_NE(theirs, first);
  }
  EXPECT_EQ(cache.Load<ParticleEffect>("fx/no_such.fx.json", &error), nullptr);
  EXPECT_NE(error.find("no_such.fx.json"), std::string::npos) << error;
  // This path leaves the data folder and is refused for that, with another message than the
  // missing file above.
  EXPECT_EQ(cache.Load<ParticleEffect>("../outside.fx.json", &error), nullptr);
  EXPECT_NE(error.find("expected the path of an effect file inside the data folder"),
            std::string::npos)
      << error;
}

TEST_F(ParticleSystemTest, ABurstFliesFallsAndDiesOut) {
  ParticleSystem* system = Make(Effect(R"({"emitters": [{"count": 20, "lifetime": [0.8, 1.0],
      "speed": [4, 5], "spread": 30, "gravity": 10, "sizeOverLife": [1, 0]}]})"),
                                Vec3(5, 1, 0));
  system->Play();
  Seconds(kFrame);
  ASSERT_EQ(system->particleCount(), 20);
  // Even the slowest particle, at speed 4 and tilted 30 degrees, rises at about 3.46. After 0.3 s
  // it is 3.46 * 0.3 - 5 * 0.09 = 0.59 above its start at 1, so the bound of 1.5 holds for the
  // whole burst.
  Seconds(0.3f);
  for (const auto& p : system->particles()) {
    EXPECT_GT(p.position.y, 1.5f);                                       // thrown up
    EXPECT_LT(glm::length(Vec2(p.position.x - 5, p.position.z)), 1.2f);  // within the cone
  }
  // Now about 0.7 s in: the fastest started at 5 and has lost about 7 to gravity, so it is falling
  // too. The shortest lifetime is 0.8, so the loop still has particles to check.
  Seconds(0.4f);
  for (const auto& p : system->particles()) {
    EXPECT_LT(p.velocity.y, 0.0f);  // falling by now
    EXPECT_LT(system->CurrentSize(p), p.size);
  }
  // Passes 1.1 s, beyond the longest lifetime of 1.0. The system has to stop playing by itself,
  // since Stop is not called.
  Seconds(0.4f);
  EXPECT_EQ(system->particleCount(), 0);
  EXPECT_FALSE(system->isPlaying());
}

TEST_F(ParticleSystemTest, TimeScaleZeroHoldsParticlesStill) {
  ParticleSystem* system = Make(Effect(R"({"emitters": [{"count": 8, "rate": 20, "duration": 1,
      "lifetime": 0.5, "speed": 3, "gravity": 9.8}]})"));
  system->Play();
  Seconds(0.2f);
  // Plain auto makes a copy. A reference would follow the live particles and the comparison below
  // would compare them with themselves.
  const auto before = system->particles();
  Time::SetTimeScale(0.0f);
  // Longer than the emission of 1 s and the lifetime of 0.5 s together, so time leaking past the
  // zero scale would change the count as well as the positions.
  Seconds(2.0f);
  ASSERT_EQ(system->particleCount(), static_cast<int>(before.size()));
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(system->particles()[i].position, before[i].position);
  }
  Time::SetTimeScale(1.0f);
  // With 0.2 s played before the pause, these 2 s go past the end at 1.5 s, so the effect must
  // have resumed and run out.
  Seconds(2.0f);
  EXPECT_FALSE(system->isPlaying());
}

TEST_F(ParticleSystemTest, ASpinningParticleTurnsByItsSpeedWhateverTheStep) {
  ParticleSystem* system =
      Make(Effect(R"({"emitters": [{"count": 1, "lifetime": 10, "speed": 0, "spin": 90}]})"));
  system->Play();
  scene.RunFrame(kFrame);
  ASSERT_EQ(system->particleCount(), 1);
  // Frames of changing length, and back: each turns the piece by 90 degrees a second.
  for (float dt : {kFrame, kFrame, 3 * kFrame, kFrame / 2, kFrame}) {
    const Quat before = system->particles()[0].rotation;
    scene.RunFrame(dt);
    const Quat after = system->particles()[0].rotation;
    // The angle between two rotations is twice the arc cosine of their dot product. abs is there
    // because q and -q are the same rotation, and min because rounding can lift the product just
    // above 1, where acos gives NaN. A normal frame should turn 1.5 degrees and the triple one
    // 4.5.
    const float turned =
        2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(before, after)))) * math::kRad2Deg;
    EXPECT_NEAR(turned, 90.0f * dt, 0.05f) << "dt " << dt;
  }
}

TEST_F(ParticleSystemTest, ReplaysReuseTheReservedSlots) {
  // The wood chips are replayed at every cut, faster than they die out.
  std::string error;
  ParticleSystem* system = Make(ParticleEffect::Load("fx/wood_chips.fx.json", &error));
  system->Play();
  Seconds(kFrame);
  // Taken after the first frame, when the storage is in place. Capacity and address are both kept,
  // because a reallocation could leave one of them looking the same.
  const size_t capacity = system->particles().capacity();
  const auto* slots = system->particles().data();
  for (int i = 0; i < 40; ++i) {
    system->Play();
    Seconds(0.2f);
  }
  EXPECT_EQ(system->particles().capacity(), capacity);
  EXPECT_EQ(system->particles().data(), slots);
  EXPECT_GT(system->particleCount(), 0);
}

TEST_F(ParticleSystemTest, PlaysOnActivationAndClearsOnDeactivation) {
  auto effect = Effect(R"({"emitters": [{"count": 5, "lifetime": 2}]})");
  GameObject* templ = scene.CreateTemplate("Burst");
  templ->AddComponent<ParticleSystem>()->SetEffect(effect);

  // A tower's burst is only instantiated: it plays by itself.
  GameObject* burst = scene.Instantiate(*templ);
  Seconds(kFrame);
  EXPECT_EQ(burst->GetComponent<ParticleSystem>()->particleCount(), 5);

  // The level's confetti waits inactive until it is switched on and played.
  GameObject* confetti = scene.Instantiate(*templ);
  confetti->SetActive(false);
  auto* system = confetti->GetComponent<ParticleSystem>();
  Seconds(0.5f);
  EXPECT_FALSE(system->isPlaying());
  confetti->SetActive(true);
  // Switching the object on and calling Play before the next frame must still give a single burst:
  // 5 particles, not 10.
  system->Play();
  Seconds(kFrame);
  EXPECT_EQ(system->particleCount(), 5);
  confetti->SetActive(false);
  // No frame runs between switching off and this check, so the particles must be cleared at once
  // and not in the next step.
  EXPECT_EQ(system->particleCount(), 0);

  // The burst has played for 32 frames, a little over half a second of its 2 s lifetime, so it is
  // destroyed with particles still in flight. The pointer must not be used after this.
  scene.Destroy(burst);
  Seconds(0.1f);  // a destroyed effect leaves the animation step without a trace
}

TEST_F(ParticleSystemTest, LocalSpaceParticlesFollowTheirObject) {
  ParticleSystem* glow = Make(Effect(R"({"space": "local", "emitters": [{"count": 6,
      "lifetime": 1, "speed": 1, "spread": 0}]})"));
  ParticleSystem* chips = Make(Effect(R"({"emitters": [{"count": 6, "lifetime": 1, "speed": 1,
      "spread": 0}]})"));
  glow->Play();
  chips->Play();
  Seconds(0.1f);
  glow->transform().SetPosition(Vec3(10, 0, 0));
  chips->transform().SetPosition(Vec3(10, 0, 0));
  // The particles live for 1 s, so the first one is still there after both steps. With no spread
  // they do not drift sideways, and x shows just whether the move of 10 was followed.
  Seconds(0.1f);
  EXPECT_NEAR(glow->WorldPosition(glow->particles()[0]).x, 10.0f, 1e-4f);
  EXPECT_NEAR(chips->WorldPosition(chips->particles()[0]).x, 0.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, TheCryingFaceTurnsToTheCameraAndRises) {
  GameObject* cameraObject = scene.CreateGameObject("Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<Camera>();
  cameraObject->transform().SetPosition(Vec3(4, 3, -6));
  std::string error;
  ParticleSystem* face = Make(ParticleEffect::Load("fx/emoji_cry.fx.json", &error), Vec3(0, 2, 0));
  ASSERT_NE(face->description(), nullptr) << error;
  face->Play();
  Seconds(0.5f);
  const Vec3 eye = cameraObject->transform().position();
  float centre = 0.0f;
  // Both start values make the last check fail when something is missing: with no feature the
  // distance stays at 1e9, and with no particle of emitter 0 the centre stays at 0.
  float nearestFeature = 1e9f;
  for (const auto& p : face->particles()) {
    const float d = glm::length(face->WorldPosition(p) - eye);
    if (p.emitter == 0) {
      centre = d;
      EXPECT_GT(face->WorldPosition(p).y, 2.2f);  // rising
    } else {
      nearestFeature = std::min(nearestFeature, d);
    }
  }
  EXPECT_LT(nearestFeature, centre - 0.4f);  // eyes and mouth are on the side seen
}

// A step owes the particles their flight until they are read or drawn. However seldom that is,
// they must be where particles read after every step are, bit for bit: over frames of changing
// length, with gravity, drag and spin, and in the frame of an object that turns (another fall
// every step).
TEST(ParticleFlightTest, ParticlesReadSeldomAreWhereParticlesReadEveryStepAre) {
  const char* const effects[] = {
      R"({"emitters": [{"count": 6, "rate": 40, "duration": 0.6, "lifetime": [0.3, 0.9],
          "speed": [2, 4], "gravity": 9.8, "drag": 1.5, "spin": [-200, 300]}]})",
      R"({"space": "local", "emitters": [{"count": 4, "rate": 25, "duration": 0.8,
          "lifetime": [0.5, 1.2], "speed": [1, 3], "gravity": 4, "spin": [90, 90]},
          {"count": 3, "delay": 0.2, "lifetime": 0.7, "speed": 2, "drag": 3}]})",
  };
  const float frames[] = {kFrame, kFrame, 2 * kFrame, kFrame / 2, kFrame, 3 * kFrame};
  for (const char* json : effects) {
    Time::Reset();
    // Each World has a Scene of its own, so looking at the particles of one cannot bring the other
    // up to date. Equality to the bit also needs both to draw the same random speeds and
    // lifetimes.
    struct World {
      explicit World(const std::shared_ptr<const ParticleEffect>& effect) {
        // Drawing counts as reading, so with rendering on the second world would be brought up to
        // date each frame and the test would show nothing.
        scene.SetRenderEnabled(false);
        object = scene.CreateGameObject("Effect");
        object->transform().SetPosition(Vec3(1, 2, 3));
        system = object->AddComponent<ParticleSystem>();
        system->SetEffect(effect);
        system->Play();
      }
      Scene scene;
      GameObject* object = nullptr;
      ParticleSystem* system = nullptr;
    };
    const auto effect = Effect(json);
    World watched(effect);
    World seldom(effect);
    size_t compared = 0;
    for (int frame = 0; frame < 90; ++frame) {
      for (World* w : {&watched, &seldom}) {
        // Seven degrees more on each frame. For the local effect this turns the direction of
        // gravity within the object's frame, so steps added up later must each use the turn of
        // their own frame.
        w->object->transform().SetEulerAngles(Vec3(0.0f, 0.0f, 7.0f * static_cast<float>(frame)));
        w->scene.RunFrame(frames[static_cast<size_t>(frame) % std::size(frames)]);
      }
      const auto& shown = watched.system->particles();
      // Asks the second world for its count alone, since particles() would be a look at it. The
      // count must be right even while the flight is still owed.
      ASSERT_EQ(seldom.system->particleCount(), static_cast<int>(shown.size())) << frame;
      // Looks at frames 11, 34, 57 and 80, and at the last one, 89, which is not in that series.
      // Up to 22 steps are owed between two looks.
      if (frame % 23 != 11 && frame != 89) {
        continue;  // most frames nobody looks at the second one
      }
      const auto& late = seldom.system->particles();
      compared += shown.size();
      for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(late[i].position, shown[i].position) << json << " frame " << frame;
        EXPECT_EQ(late[i].velocity, shown[i].velocity) << json << " frame " << frame;
        EXPECT_EQ(late[i].rotation, shown[i].rotation) << json << " frame " << frame;
      }
    }
    // Guards against passing with empty lists: at least 21 particles must really have been
    // compared.
    EXPECT_GT(compared, 20u) << json;
  }
  Time::Reset();
}

TEST(ParticleEffectTest, BadDescriptionsAreRejectedWithThePlace) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // The expected text is the place in the description. In the fourth case the empty first emitter
  // must be accepted, since the message has to point at index 1, whose lifetime range runs
  // backwards.
  const Case cases[] = {
      {R"({})", "/emitters"},
      {R"({"space": "screen", "emitters": [{}]})", "/space"},
      {R"({"emitters": [{"shape": "teapot"}]})", "/emitters/0/shape"},
      {R"({"emitters": [{}, {"lifetime": [2, 1]}]})", "/emitters/1/lifetime"},
      {R"({"emitters": [{"count": -3}]})", "/emitters/0"},
      {R"({"emitters": [{"colors": [[1, 0]]}]})", "/emitters/0/colors"},
      {R"({"emitters": [{"direction": [0, 0, 0]}]})", "/emitters/0/direction"},
  };
  for (const Case& c : cases) {
    // A new effect for each case, so nothing read from an earlier description can carry over.
    ParticleEffect effect;
    std::string error;
    EXPECT_FALSE(effect.Read(nlohmann::json::parse(c.json), "fixture", &error)) << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace sw
