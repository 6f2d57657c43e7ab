/*
 * Runs tweens against a real scene, stepped by hand one sixtieth of a second at a time, and checks
 * the values they leave on transforms and materials. A test starts tweens through the static
 * Tweens calls, advances the scene, then reads back the target, a callback counter or a handle.
 * Durations are therefore picked as frame counts: 0.5 s is 30 frames. Time is shared by the whole
 * process, so the fixture resets it on both sides of a test. The last test builds its own scene
 * because it must outlive it.
 */
#include "engine/tween/tweens.h"

#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"

namespace sw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class TweensTest : public testing::Test {
 protected:
  TweensTest() {
    Time::Reset();
    scene.SetRenderEnabled(false);
    object = scene.CreateGameObject("Target");
  }
  // The time scale is static and one test sets it to zero, so it must not leak into whatever runs
  // next.
  ~TweensTest() override { Time::Reset(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      scene.RunFrame(kFrame);
    }
  }

  Scene scene;
  // Owned by the scene; the pointer dangles once a test has destroyed the object and the scene has
  // run on.
  GameObject* object = nullptr;
};

TEST_F(TweensTest, MoveReachesItsTargetExactlyAtTheEndAndNotBefore) {
  int calls = 0;
  Tweens::Move(object->transform(), Vec3(6, 0, -3), 1.0f).OnComplete([&] { ++calls; });
  // 59 of the 60 frames that make up one second, so the next single frame must be the one that
  // lands.
  Frames(59);
  EXPECT_NE(object->transform().position(), Vec3(6, 0, -3));
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(object->transform().position(), Vec3(6, 0, -3));
  EXPECT_EQ(calls, 1);
  Frames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(scene.System<TweenSystem>().activeCount(), 0);
}

TEST_F(TweensTest, DefaultEaseIsAheadOfLinearAtHalfTime) {
  GameObject* linear = scene.CreateGameObject("Linear");
  // No ease is set here, so the default applies: 1 - (1 - 0.5)^2 = 0.75 of the 10 units gives 7.5
  // at frame 30.
  Tweens::Move(object->transform(), Vec3(10, 0, 0), 1.0f);
  Tweens::Move(linear->transform(), Vec3(10, 0, 0), 1.0f).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(linear->transform().position().x, 5.0f, 1e-3f);
  // A quadratic ease-out has covered three quarters of the way at half time.
  EXPECT_NEAR(object->transform().position().x, 7.5f, 1e-3f);
}

TEST_F(TweensTest, EasesStartAtZeroAndEndAtOne) {
  for (Ease ease :
       {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
        Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InBack, Ease::OutBack,
        Ease::InOutBack, Ease::OutElastic, Ease::OutBounce}) {
    // Compared exactly, since curves that overshoot or bounce on the way must still meet both ends
    // without a rounding residue.
    EXPECT_EQ(EaseValue(ease, 0.0f), 0.0f) << static_cast<int>(ease);
    EXPECT_EQ(EaseValue(ease, 1.0f), 1.0f) << static_cast<int>(ease);
  }
}

TEST_F(TweensTest, DestroyedTargetDropsTheTweenUncalled) {
  int calls = 0;
  Tweens::Move(object->transform(), Vec3(1, 0, 0), 0.5f).OnComplete([&] { ++calls; });
  Tweens::Scale(object->transform(), 2.0f, 0.5f).OnComplete([&] { ++calls; });
  Frames(3);
  scene.Destroy(object);
  // Well past the 30 frames both tweens would have needed, so a surviving one would have called
  // back by now.
  Frames(60);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(scene.System<TweenSystem>().activeCount(), 0);
}

// A component that owns a completion callback but not the tween's target.
class Listener : public Component {};

TEST_F(TweensTest, DestroyedCallbackOwnerDropsOnlyTheCall) {
  GameObject* owner = scene.CreateGameObject("Owner");
  auto* listener = owner->AddComponent<Listener>();
  int calls = 0;
  // The listener passed first ties the callback's life to its object, while the move itself
  // belongs to the target and still finishes.
  Tweens::Move(object->transform(), Vec3(0, 4, 0), 0.2f).OnComplete(*listener, [&] { ++calls; });
  scene.Destroy(owner);
  Frames(30);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(object->transform().position(), Vec3(0, 4, 0));
}

TEST_F(TweensTest, PunchScaleSwingsAndEndsExactlyOnTheStartScale) {
  object->transform().SetLocalScale(Vec3(1.3f, 0.7f, 2.0f));
  int calls = 0;
  Tweens::PunchScale(object->transform(), Vec3(0.4f), 0.4f, 2, 1.0f).OnComplete([&] { ++calls; });
  float largest = 0.0f;
  // 0.4 s is 24 frames; this samples the swing over the first 23 and leaves the landing frame to
  // be checked alone.
  for (int i = 0; i < 23; ++i) {
    Frames(1);
    largest = std::max(largest, object->transform().localScale().x - 1.3f);
  }
  EXPECT_GT(largest, 0.2f);
  Frames(1);
  EXPECT_EQ(object->transform().localScale(), Vec3(1.3f, 0.7f, 2.0f));
  EXPECT_EQ(calls, 1);
}

TEST_F(TweensTest, PunchWithoutElasticityNeverDipsBelowTheStart) {
  Tweens::PunchScale(object->transform(), Vec3(0.1f), 0.3f, 2, 0.0f);
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    EXPECT_GE(object->transform().localScale().x, 1.0f);
  }
  EXPECT_EQ(object->transform().localScale(), Vec3(1.0f));
}

TEST_F(TweensTest, TimeScaleZeroHoldsTweensStill) {
  int calls = 0;
  Tweens::Move(object->transform(), Vec3(2, 0, 0), 0.5f).OnComplete([&] { ++calls; });
  // A zero duration completes within the frames run before the pause, which is why one call is
  // already counted there.
  Tweens::Scale(object->transform(), 0.0f, 0.0f).OnComplete([&] { ++calls; });
  Frames(6);
  const Vec3 held = object->transform().position();
  const Vec3 scale = object->transform().localScale();
  Time::SetTimeScale(0.0f);
  Frames(120);
  EXPECT_EQ(object->transform().position(), held);
  EXPECT_EQ(object->transform().localScale(), scale);
  EXPECT_EQ(calls, 1);  // the zero-length scale landed before the pause
  Time::SetTimeScale(1.0f);
  // Only 6 of the move's 30 frames had elapsed before the pause, so 24 more finish it.
  Frames(30);
  EXPECT_EQ(object->transform().position(), Vec3(2, 0, 0));
  EXPECT_EQ(calls, 2);
}

TEST_F(TweensTest, SideBySideTweensDriveTheirOwnValues) {
  // The climb's pattern: a move and a rotation started together, the next step chained on one.
  Transform& t = object->transform();
  bool rotated = false;
  Tweens::Move(t, Vec3(0, 0, 5), 0.5f);
  // The callback starts a second move from inside the tween update, so the system must cope with
  // tweens being added while it runs. The captured references stay valid because both locals
  // outlive the frames.
  Tweens::Rotate(t, Vec3(0, 180, 0), 0.5f).OnComplete([&] {
    rotated = true;
    Tweens::Move(t, Vec3(0, 6, 5), 1.0f);
  });
  Frames(30);
  EXPECT_TRUE(rotated);
  // Still exactly at y = 0: the chained move has not advanced in the frame that created it, and
  // its full 60 frames follow.
  EXPECT_EQ(t.position(), Vec3(0, 0, 5));
  EXPECT_NEAR(t.eulerAngles().y, 180.0f, 1e-3f);
  Frames(60);
  EXPECT_EQ(t.position(), Vec3(0, 6, 5));
}

TEST_F(TweensTest, RotateTakesTheShortWayAndLookAtFacesThePoint) {
  Transform& t = object->transform();
  t.SetEulerAngles(Vec3(0, 350, 0));
  // From 350 to 10 the short way is 20 degrees through 360, so halfway reads 0; the long way round
  // would read 180.
  Tweens::Rotate(t, Vec3(0, 10, 0), 1.0f).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(t.eulerAngles().y, 0.0f, 0.01f);

  GameObject* other = scene.CreateGameObject("Looker");
  other->transform().SetPosition(Vec3(1, 0, 1));
  // The point lies 3 units along +x from the looker, so the final forward is (1, 0, 0).
  Tweens::LookAt(other->transform(), Vec3(4, 0, 1), 0.3f);
  Frames(18);
  const Vec3 f = other->transform().forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-4f);
  EXPECT_NEAR(f.z, 0.0f, 1e-4f);
}

TEST_F(TweensTest, KillStopsWithoutTheCallAndFreesTheSlotForReuse) {
  int calls = 0;
  TweenHandle handle =
      Tweens::Move(object->transform(), Vec3(3, 0, 0), 1.0f).OnComplete([&] { ++calls; });
  Frames(10);
  const Vec3 stopped = object->transform().position();
  EXPECT_TRUE(handle.active());
  handle.Kill();
  EXPECT_FALSE(handle.active());
  Frames(60);
  EXPECT_EQ(object->transform().position(), stopped);
  EXPECT_EQ(calls, 0);

  // A stale handle must not stop the tween that reuses its slot.
  Tween& first = Tweens::Scale(object->transform(), 2.0f, 0.1f);
  TweenHandle stale = first;
  // The 0.1 s tween ends after 6 frames, which frees its slot before the next one starts.
  Frames(10);
  Tween& second = Tweens::Scale(object->transform(), 3.0f, 0.1f);
  // Equal addresses prove the slot was reused; without that, the stale Kill below would test
  // nothing.
  EXPECT_EQ(&first, &second);
  stale.Kill();
  Frames(10);
  EXPECT_EQ(object->transform().localScale(), Vec3(3.0f));

  Tweens::Move(object->transform(), Vec3(9, 9, 9), 1.0f);
  // The count is 1 because both scale tweens have ended and only the new move is still running on
  // this transform.
  EXPECT_EQ(Tweens::KillAll(object->transform()), 1);
}

TEST_F(TweensTest, ColorFadesTheRenderersOwnMaterial) {
  auto shared = std::make_shared<Material>();
  shared->color = {1, 1, 1, 1};
  auto* first = object->AddComponent<MeshRenderer>();
  auto* second = scene.CreateGameObject("Other")->AddComponent<MeshRenderer>();
  first->sharedMaterial = shared;
  second->sharedMaterial = shared;
  Tweens::Color(*first, {1, 0, 0, 1}, 1.0f).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(first->material().color.g, 0.5f, 1e-3f);
  Frames(30);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(first->material().color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(shared->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(second->drawMaterial().color, (Color{1, 1, 1, 1}));
}

// A handle kept past its tween's scene (a member of something that outlives the level) reads as
// inactive and its Kill does nothing, like a Ref<T> to a destroyed object.
TEST(TweenHandleTest, AHandleThatOutlivesItsSceneReadsInactive) {
  // Both handles are declared outside the inner block so that they survive the scene's destructor.
  TweenHandle kept;
  TweenHandle ofGoneTarget;
  {
    Scene scene;
    scene.SetRenderEnabled(false);
    GameObject* target = scene.CreateGameObject("Target");
    // Five seconds is far longer than the two frames run here, so neither tween can go inactive by
    // simply finishing.
    kept = Tweens::Move(target->transform(), Vec3(1, 0, 0), 5.0f);
    GameObject* other = scene.CreateGameObject("Other");
    ofGoneTarget = Tweens::Scale(other->transform(), 2.0f, 5.0f);
    scene.RunFrame(kFrame);
    EXPECT_TRUE(kept.active());
    scene.Destroy(other);
    scene.RunFrame(kFrame);
    EXPECT_FALSE(ofGoneTarget.active());
  }
  EXPECT_FALSE(kept.active());
  kept.Kill();
  EXPECT_FALSE(kept.active());
}

}  // namespace
}  // namespace sw
