/*
 * Loads scene data, once from a JSON fixture on disk and once from text in the test, and compares
 * the built objects or the returned error with fixed values. Each test gets a new scene from
 * UISceneTest, so nothing loaded by one reaches the other.
 */
#include "engine/data/scene_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui_test_scene.h"

#include <gtest/gtest.h>

#include <string>

namespace sw::test {
namespace {

class UISceneDataTest : public UISceneTest {};

// A screen described in scene data: every UI component type and its editor-set fields, enum
// names and references included, arrive as written, and the stored name is cleaned.
TEST_F(UISceneDataTest, ScreenFromDataIsBuiltAsWritten) {
  std::string error;
  // A failed load must end the test here, because the lookups below dereference what Find returns
  // without a null check.
  ASSERT_TRUE(
      LoadScene(*scene, std::string(SW_TEST_DIR) + "/engine/ui/fixtures/name_screen.json", &error))
      << error;
  Frame();

  const Canvas* canvas = scene->Find("UI")->GetComponent<Canvas>();
  EXPECT_EQ(canvas->sortingOrder, 2);
  // Canvas units, not pixels: SetUp makes the screen 540 x 960, and the expected size is twice
  // that each way.
  EXPECT_EQ(canvas->rectTransform()->size(), Vec2(1080, 1920));
  const RectTransform* panel = scene->Find("UI/StartPanel")->GetComponent<RectTransform>();
  EXPECT_EQ(panel->size(), Vec2(1000, 1320));
  const Image* panelImage = panel->gameObject().GetComponent<Image>();
  EXPECT_EQ(panelImage->sprite, "panel");
  // 0xee is 238, so alpha is about 0.933; the tolerance is smaller than one step of 1/255, so a
  // neighbouring byte value would fail.
  EXPECT_NEAR(panelImage->color.a, 0xee / 255.0f, 1e-3f);
  EXPECT_EQ(panelImage->borderScale, 1.2f);

  const InputField* field = scene->Find("UI/StartPanel/NameInput")->GetComponent<InputField>();
  EXPECT_EQ(field->text(), "Ann");
  EXPECT_EQ(field->characterLimit, 12);
  ASSERT_TRUE(field->textComponent);
  EXPECT_EQ(field->textComponent->alignment, TextAnchor::MiddleLeft);
  EXPECT_EQ(field->textComponent->text, "Ann");
  EXPECT_FALSE(field->placeholder->enabled());

  const Button* button = scene->Find("UI/StartPanel/StartButton")->GetComponent<Button>();
  EXPECT_FALSE(button->interactable);
  EXPECT_EQ(button->targetGraphic.Get(), button->gameObject().GetComponent<Image>());
  EXPECT_EQ(button->pressedColor, (Color{0.7f, 0.7f, 0.7f, 1.0f}));

  const GameObject* gate = scene->Find("Gate");
  EXPECT_EQ(gate->GetComponent<Canvas>()->renderMode, RenderMode::WorldSpace);
  const Text* label = gate->GetChild(0)->GetComponent<Text>();
  EXPECT_TRUE(label->bold);
  EXPECT_TRUE(label->shrinkToFit);
  EXPECT_EQ(label->outlineWidth, 4.0f);
}

TEST_F(UISceneDataTest, UnknownEnumNameIsRejectedWithItsPlace) {
  std::string error;
  EXPECT_FALSE(LoadSceneFromText(
      *scene,
      R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "renderMode": "Overlay"}]}]})",
      "bad.json", &error));
  // The path to the bad value counts array entries from zero.
  EXPECT_NE(error.find("/objects/0/components/0/renderMode"), std::string::npos) << error;
  // The input says only "Overlay", so the longer name can't be an echo of it: the message has to
  // offer an accepted name.
  EXPECT_NE(error.find("ScreenSpaceOverlay"), std::string::npos) << error;
}

}  // namespace
}  // namespace sw::test
