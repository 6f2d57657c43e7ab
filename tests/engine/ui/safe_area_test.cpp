#include "engine/ui/safe_area.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "support/scene_fixture.h"

namespace sw {
namespace {

// A screen's panel over an overlay canvas at 1:1 (world positions are pixels), holding a bar
// pinned to the top, a button pinned to the bottom-left corner, a card at the centre and a
// backdrop over the whole panel.
class SafeAreaTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Screen::SetSize(400, 800);
    GameObject* root = scene->CreateGameObject("UI");
    root->AddComponent<RectTransform>();
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->scaleWithScreenSize = false;
    panel = scene->CreateGameObject("Panel", root);
    Stretch(*panel->AddComponent<RectTransform>(), {0, 0}, {1, 1}, {0, 0});
    topBar = Child("TopBar", {0, 1}, {1, 1}, {0, 100});
    topBar->pivot = {0.5f, 1.0f};
    corner = Child("Corner", {0, 0}, {0, 0}, {80, 80});
    corner->pivot = {0.0f, 0.0f};
    card = Child("Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
    backdrop = Child("Backdrop", {0, 0}, {1, 1}, {0, 0});
  }
  void TearDown() override {
    SceneTest::TearDown();
    Screen::SetSize(540, 960);
  }

  static void Stretch(RectTransform& rect, Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta) {
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.sizeDelta = sizeDelta;
  }
  RectTransform* Child(const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta) {
    RectTransform* rect = scene->CreateGameObject(name, panel)->AddComponent<RectTransform>();
    Stretch(*rect, anchorMin, anchorMax, sizeDelta);
    return rect;
  }
  // Left, bottom, right, top in screen pixels, to a hundredth of a pixel (the safe area is a
  // fraction of the screen).
  static void ExpectBox(RectTransform& rect, const std::array<float, 4>& box) {
    std::array<Vec3, 4> c;
    rect.GetWorldCorners(c);
    const std::array<float, 4> seen = {c[0].x, c[0].y, c[2].x, c[2].y};
    for (size_t i = 0; i < box.size(); ++i) {
      EXPECT_NEAR(seen[i], box[i], 0.01f) << rect.gameObject().name << ", side " << i;
    }
  }

  GameObject* panel = nullptr;
  RectTransform* topBar = nullptr;
  RectTransform* corner = nullptr;
  RectTransform* card = nullptr;
  RectTransform* backdrop = nullptr;
};

TEST_F(SafeAreaTest, ElementsMoveInsideTheInsetsAndTheBackdropStillFillsTheScreen) {
  scene->System<SafeAreaInsets>().insets = {.top = 80, .right = 10, .bottom = 40, .left = 30};
  panel->AddComponent<SafeArea>();
  RunFrames(1);
  // The bar hangs from under the cutout and spans between the side insets.
  ExpectBox(*topBar, {30, 620, 390, 720});
  ExpectBox(*corner, {30, 40, 110, 120});
  // The card keeps the centre of the safe area: (30 + 390) / 2, (40 + 720) / 2.
  ExpectBox(*card, {110, 280, 310, 480});
  ExpectBox(*backdrop, {0, 0, 400, 800});
}

TEST_F(SafeAreaTest, FollowsInsetsAndScreenChangesAndIgnoresInsetsThatLeaveNothing) {
  panel->AddComponent<SafeArea>();
  RunFrames(1);
  ExpectBox(*topBar, {0, 700, 400, 800});
  // The phone turns its cutout to the other edge, then the window changes its shape.
  scene->System<SafeAreaInsets>().insets = {.bottom = 100};
  RunFrames(1);
  ExpectBox(*topBar, {0, 700, 400, 800});
  ExpectBox(*corner, {0, 100, 80, 180});
  Screen::SetSize(800, 400);
  RunFrames(1);
  ExpectBox(*corner, {0, 100, 80, 180});
  ExpectBox(*topBar, {0, 300, 800, 400});
  // Insets that meet leave no screen: the whole screen is used, as without insets.
  scene->System<SafeAreaInsets>().insets = {.top = 250, .bottom = 150};
  RunFrames(1);
  ExpectBox(*corner, {0, 0, 80, 80});
}

}  // namespace
}  // namespace sw
