/*
 * Runs scale, fade, rotation and anchor tweens frame by frame and checks the values on the way,
 * the end value and the number of completion calls. Scale and fade start through
 * KelmTweenExtension, which returns the driver so that OnComplete can be chained; the rotation and
 * anchor drivers are added and started directly. A start clears the earlier callback, so
 * OnComplete has to come after it.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "game/ui/tween/kelm_tween_anchor_pos_driver.h"
#include "game/ui/tween/kelm_tween_extension.h"
#include "game/ui/tween/kelm_tween_rotation_driver.h"
#include "support/scene_fixture.h"

namespace {

// Has to equal the step RunFrames takes when none is given, since the restart test works out one
// frame's gain from it.
constexpr float kFrame = 1.0f / 60.0f;

class KelmTweenTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    object = scene->CreateGameObject("Tweened");
    image = object->AddComponent<sw::Image>();
  }
  KelmTweenScaleDriver& Scale(const sw::Vec3& target, float duration) {
    return KelmTweenExtension::KelmTweenDoScale(object->transform(), target, duration);
  }
  float ScaleX() const { return object->transform().localScale().x; }

  sw::GameObject* object = nullptr;
  sw::Image* image = nullptr;
};

TEST_F(KelmTweenTest, ScaleRunsAtAConstantRateAndLandsExactlyOnItsTarget) {
  struct Case {
    const char* name;
    float from, to, duration, dt;
    int frames;      // frames run after the start
    float expected;  // scale after them
    int calls;       // completion calls after them
  };
  // The first case runs 6 frames, 0.1 s of 0.3 s, so a third of the way from 1 to 0 leaves 2/3. In
  // the snapped case the steps of 0.4 give 0.6, 0.2 and then -0.2, which becomes 0.
  const Case cases[] = {
      {"a third of the way", 1.0f, 0.0f, 0.3f, kFrame, 6, 2.0f / 3.0f, 0},
      {"on the frame the time runs out", 1.0f, 0.0f, 0.3f, kFrame, 18, 0.0f, 1},
      {"long after: one call only", 1.0f, 0.0f, 0.3f, kFrame, 40, 0.0f, 1},
      {"growing", 1.0f, 2.0f, 0.3f, kFrame, 9, 1.5f, 0},
      {"shorter than a frame", 1.0f, 3.0f, 0.001f, kFrame, 1, 3.0f, 1},
      {"an overshooting last step is snapped", 1.0f, 0.0f, 0.25f, 0.1f, 3, 0.0f, 1},
      {"a duration of 0 stays idle", 1.0f, 5.0f, 0.0f, kFrame, 5, 1.0f, 0},
  };
  for (const Case& c : cases) {
    object->transform().SetLocalScale(sw::Vec3(c.from));
    // Some cases end with their tween still running. The next start must drop that callback,
    // because it refers to a counter that no longer exists.
    int calls = 0;
    Scale(sw::Vec3(c.to), c.duration).OnComplete([&calls] { ++calls; });
    RunFrames(c.frames, c.dt);
    EXPECT_NEAR(ScaleX(), c.expected, 1e-4) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    if (c.calls > 0) {
      EXPECT_EQ(ScaleX(), c.to) << c.name << ": exactly on the target";
    }
  }
  EXPECT_EQ(object->components().size(), 2u) << "the image and one scale driver, reused";
}

TEST_F(KelmTweenTest, ARestartGoesOnFromWhereTheScaleIsAndDropsTheEarlierCallback) {
  int first = 0;
  int second = 0;
  Scale(sw::Vec3(0.0f), 0.3f).OnComplete([&first] { ++first; });
  RunFrames(6);
  EXPECT_NEAR(ScaleX(), 2.0f / 3.0f, 1e-3);
  // The new speed starts from the scale reached: 0.667 to 2 over 0.2 s.
  Scale(sw::Vec3(2.0f), 0.2f).OnComplete([&second] { ++second; });
  // Six frames are half of 0.2 s, so half of the 4/3 still to go is added: about 1.333.
  RunFrames(6);
  EXPECT_NEAR(ScaleX(), 2.0f / 3.0f + (4.0f / 3.0f) * 0.5f, 1e-3);
  // Somebody else shrinks the object mid-tween: the driver carries on from there and still lands.
  object->transform().SetLocalScale(sw::Vec3(0.5f));
  RunFrames(1);
  EXPECT_NEAR(ScaleX(), 0.5f + (4.0f / 3.0f) / 0.2f * kFrame, 1e-3);
  // At the unchanged speed the scale would only reach about 1.17 when the time runs out; the exact
  // 2 comes from the snap at the end.
  RunFrames(10);
  EXPECT_EQ(ScaleX(), 2.0f);
  EXPECT_EQ(first, 0) << "the first tween's callback was cleared by the second start";
  EXPECT_EQ(second, 1);

  // A callback chained before a start is lost: the entry point clears it.
  int lost = 0;
  object->GetComponent<KelmTweenScaleDriver>()->OnComplete([&lost] { ++lost; });
  Scale(sw::Vec3(1.0f), 0.1f);
  RunFrames(10);
  EXPECT_EQ(ScaleX(), 1.0f);
  EXPECT_EQ(lost, 0);
}

TEST_F(KelmTweenTest, AFadeKeepsTheColourAndEndsAtExactlyZeroAlpha) {
  image->color = {0.9f, 0.6f, 0.2f, 1.0f};
  int calls = 0;
  KelmTweenExtension::KelmTweenDoFade(*image, 0.0f, 0.3f).OnComplete([&calls] { ++calls; });
  // 10 of 18 frames leave an alpha of about 0.44, which the tolerance around 0.5 covers.
  RunFrames(10);
  EXPECT_FLOAT_EQ(image->color.r, 0.9f);
  EXPECT_FLOAT_EQ(image->color.g, 0.6f);
  EXPECT_FLOAT_EQ(image->color.b, 0.2f);
  EXPECT_NEAR(image->color.a, 0.5f, 0.06f);
  // The driver keeps its own colour: a change made meanwhile is overwritten on the next frame.
  image->color = {0.0f, 0.0f, 1.0f, 1.0f};
  RunFrames(1);
  EXPECT_FLOAT_EQ(image->color.r, 0.9f);
  RunFrames(20);
  EXPECT_EQ(image->color.a, 0.0f);
  EXPECT_FLOAT_EQ(image->color.r, 0.9f);
  EXPECT_EQ(calls, 1);
}

TEST_F(KelmTweenTest, TweensStandStillAtTimeScaleZeroAndOnHiddenObjects) {
  Scale(sw::Vec3(0.0f), 0.3f);
  RunFrames(4);
  const float reached = ScaleX();
  sw::Time::SetTimeScale(0.0f);
  RunFrames(60);
  EXPECT_EQ(ScaleX(), reached);
  // The time scale is global, so it goes back to 1 before the inactive object is tried and before
  // other tests run.
  sw::Time::SetTimeScale(1.0f);
  object->SetActive(false);
  RunFrames(60);
  object->SetActive(true);
  EXPECT_EQ(ScaleX(), reached) << "a driver on an inactive object does not step";
  RunFrames(30);
  EXPECT_EQ(ScaleX(), 0.0f) << "and goes on once it is active again";
}

TEST_F(KelmTweenTest, DestroyingTheObjectDropsTheCallbackAndCallbacksDieWithTheirTarget) {
  sw::GameObject* listener = scene->CreateGameObject("Listener");
  int calls = 0;
  Scale(sw::Vec3(2.0f), 0.1f).OnComplete(sw::Action(listener, [&calls] { ++calls; }));
  // The listener goes before the tween ends; the tween still lands, and only its callback is
  // skipped.
  scene->Destroy(listener);
  RunFrames(20);
  EXPECT_EQ(ScaleX(), 2.0f);
  EXPECT_EQ(calls, 0) << "a callback bound to a destroyed target is skipped";

  Scale(sw::Vec3(1.0f), 0.1f).OnComplete([&calls] { ++calls; });
  RunFrames(2);
  // The tween is 2 frames into its 6. From here on object and image must not be used, so only the
  // counter is read.
  scene->Destroy(object);
  RunFrames(20);
  EXPECT_EQ(calls, 0);
}

TEST_F(KelmTweenTest, RotationTurnsEachAngleWithoutWrappingAndAnchorsMoveOneAxis) {
  auto* rotation = object->AddComponent<KelmTweenRotationDriver>();
  object->transform().SetLocalEulerAngles({0.0f, 350.0f, 0.0f});
  rotation->DoLocalEulerY(10.0f, 1.0f);
  RunFrames(30);
  // 340 degrees backwards: half way is 180, not 0.
  EXPECT_NEAR(object->transform().localEulerAngles().y, 180.0f, 1.0f);
  // 70 frames in all, past the 60 that the turn takes.
  RunFrames(40);
  EXPECT_NEAR(object->transform().localEulerAngles().y, 10.0f, 1e-3);

  sw::GameObject* parent = scene->CreateGameObject("Parent");
  parent->AddComponent<sw::RectTransform>()->sizeDelta = {400, 400};
  sw::GameObject* element = scene->CreateGameObject("Element", parent);
  auto* rect = element->AddComponent<sw::RectTransform>();
  rect->SetAnchoredPosition({10.0f, 20.0f});
  auto* anchor = element->AddComponent<KelmTweenAnchorPosDriver>();
  anchor->DoAnchorPosX(110.0f, 0.5f);
  RunFrames(40);
  rect->UpdateLayout();
  // The y of 20 was never given to the driver and has to come through unchanged.
  EXPECT_EQ(rect->anchoredPosition, sw::Vec2(110.0f, 20.0f));
}

}  // namespace
