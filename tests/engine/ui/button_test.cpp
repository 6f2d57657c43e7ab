#include "engine/ui/button.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "ui_test_scene.h"

#include <gtest/gtest.h>

#include <functional>

namespace sw::test {
namespace {

// A game component that reads the pointer itself, as the joystick and the finale do.
class PointerReader : public Component {
 public:
  void Update() override { presses += Input::GetMouseButtonDown(0) ? 1 : 0; }
  int presses = 0;
};

// A 400 x 160 button at the centre of a 540 x 960 screen (200 x 80 pixels there).
class ButtonTest : public UISceneTest {
 protected:
  void SetUp() override {
    UISceneTest::SetUp();
    canvas = MakeCanvas();
    RectTransform* rect = MakeCentered(&canvas->gameObject(), "StartBtn", {0, 0}, {400, 160});
    image = rect->gameObject().AddComponent<Image>();
    image->sprite = "button";
    button = rect->gameObject().AddComponent<Button>();
    button->onClick.AddListener([this] { clicks++; });
  }

  static constexpr Vec2 kOn{270, 480};
  static constexpr Vec2 kOff{270, 700};
  Canvas* canvas = nullptr;
  Image* image = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, PressAndReleaseOverTheButtonClicksOnce) {
  auto* reader = scene->CreateGameObject("Joystick")->AddComponent<PointerReader>();
  Press(kOn);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(reader->presses, 1);  // the press is not taken from the game
  Release(kOn);
  EXPECT_EQ(clicks, 1);
  Frame();
  Frame();
  EXPECT_EQ(clicks, 1);

  // Down and up within one frame is a click too.
  Frame([] {
    Input::PointerDown(kOn);
    Input::PointerUp(kOn);
  });
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ClickNeedsPressAndReleaseBothOverTheButton) {
  Press(kOn);
  Release(kOff);
  Press(kOff);
  Frame([] { Input::PointerMove(kOn); });
  Release(kOn);
  EXPECT_EQ(clicks, 0);
  // The edge counts as over it.
  Click({370, 520});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, NonInteractableButtonNeverClicksAndLooksDisabled) {
  button->interactable = false;
  Click(kOn);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(image->tint(), button->disabledColor);

  // Made non-interactable between press and release (the success screen's next button).
  button->interactable = true;
  Press(kOn);
  button->interactable = false;
  Release(kOn);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, HeldButtonLooksPressedUntilThePointerLeaves) {
  Press(kOn);
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(image->tint(), button->pressedColor);
  Frame([] { Input::PointerMove(kOff); });
  EXPECT_FALSE(button->pressed());
  EXPECT_EQ(image->tint(), button->normalColor);
  Release(kOff);
}

// The topmost raycast graphic takes the press: a panel over the button blocks it, a label
// (not a raycast target) does not, an inactive panel does not.
TEST_F(ButtonTest, TopmostGraphicTakesThePress) {
  RectTransform* label = MakeCentered(&canvas->gameObject(), "Label", {0, 0}, {600, 600});
  label->gameObject().AddComponent<Text>()->text = "Start";
  Click(kOn);
  EXPECT_EQ(clicks, 1);

  RectTransform* cover = MakeCentered(&canvas->gameObject(), "Cover", {0, 0}, {800, 800});
  cover->gameObject().AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  Click(kOn);
  EXPECT_EQ(clicks, 1);

  cover->gameObject().SetActive(false);
  Click(kOn);
  EXPECT_EQ(clicks, 2);
}

// The canvases take the pointer (and are drawn) in an order that follows every change of what
// makes it: sorting order, render mode and camera, the canvas or its object switched off and on.
TEST_F(ButtonTest, TheCanvasOrderFollowsEveryChangeOfItsCanvases) {
  GameObject* coverRoot = scene->CreateGameObject("Cover");
  coverRoot->AddComponent<RectTransform>();
  Canvas* cover = coverRoot->AddComponent<Canvas>();
  Image* sheet = MakeElement(coverRoot, "Sheet", Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), {0, 0}, {0, 0})
                     ->gameObject()
                     .AddComponent<Image>();
  GameObject* eye = scene->CreateGameObject("Eye");
  Camera* camera = eye->AddComponent<Camera>();
  UISystem& ui = scene->System<UISystem>();
  const auto top = [&] {
    Frame();
    Frame();  // a destroyed object goes at the end of its frame
    return ui.Raycast(kOn);
  };
  EXPECT_EQ(top(), sheet);  // of equal order, the one enabled later is over the other

  struct Change {
    const char* what;
    std::function<void()> make;
    Graphic* top;
  };
  const Change changes[] = {
      {"the button's canvas sorts higher", [&] { canvas->sortingOrder = 1; }, image},
      {"the cover sorts higher still", [&] { cover->sortingOrder = 2; }, sheet},
      {"the cover is drawn through a camera, under the overlays",
       [&] {
         cover->renderMode = RenderMode::ScreenSpaceCamera;
         cover->worldCamera = camera;
       },
       image},
      {"its camera is gone: an overlay again", [&] { scene->Destroy(eye); }, sheet},
      {"the cover switched off", [&] { cover->SetEnabled(false); }, image},
      {"and on", [&] { cover->SetEnabled(true); }, sheet},
      {"its object switched off", [&] { coverRoot->SetActive(false); }, image},
      {"and on", [&] { coverRoot->SetActive(true); }, sheet},
      {"the cover sorts lower", [&] { cover->sortingOrder = 0; }, image},
  };
  for (const Change& change : changes) {
    change.make();
    EXPECT_EQ(top(), change.top) << change.what;
  }
}

// A listener bound to an object is dropped, uncalled, once the object is destroyed; a copy of
// the button (Instantiate) starts without the listeners that code added to the original.
TEST_F(ButtonTest, ListenersDieWithTheirTargets) {
  GameObject* panel = scene->CreateGameObject("StartPanel");
  int panelClicks = 0;
  button->onClick.AddListener(panel, [&] { panelClicks++; });
  Click(kOn);
  EXPECT_EQ(panelClicks, 1);
  scene->Destroy(panel);
  Frame();
  Click(kOn);
  EXPECT_EQ(panelClicks, 1);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(button->onClick.listenerCount(), 1u);

  GameObject* copy = scene->Instantiate(button->gameObject(), &canvas->gameObject());
  EXPECT_EQ(copy->GetComponent<Button>()->onClick.listenerCount(), 0u);
}

}  // namespace
}  // namespace sw::test
