#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/sprite_library.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_system.h"
#include "ui_fixture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace sw::test {
namespace {

struct Pixel {
  float r = 0, g = 0, b = 0;
};

Pixel ReadPixel(Vec2 at) {
  std::array<uint8_t, 4> rgba{};
  glReadPixels(static_cast<int>(at.x), static_cast<int>(at.y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  return {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f};
}

// Pixels of a rectangle of the screen darker than `level` in every channel.
int DarkPixels(const Rect& pixels, float level) {
  const int x = static_cast<int>(pixels.x);
  const int y = static_cast<int>(pixels.y);
  const int w = static_cast<int>(pixels.width);
  const int h = static_cast<int>(pixels.height);
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int dark = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    dark += rgba[i] < level * 255 && rgba[i + 1] < level * 255 && rgba[i + 2] < level * 255;
  }
  return dark;
}

// The screen rectangle that an element covers (an overlay's world units are pixels).
Rect ScreenRect(RectTransform& rect) {
  std::array<Vec3, 4> corners;
  rect.GetWorldCorners(corners);
  return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

// The one window of the test program, opened at the largest size drawn and kept to the end.
// NOTE: it is never closed: closing unloads the GL driver, whose own allocations would then be
// reported as leaks of unknown origin.
Window* TestWindow(std::string& error) {
  static Window* window = Window::Open(1080, 1920, "ui", &error).release();
  return window;
}

// Every generated picture has ink, and not everywhere (a shape drawn inside out would fill it).
TEST(UIPicturesTest, GeneratedPicturesAreDrawn) {
  for (const char* name : {"white", "panel", "button", "input", "soft_shadow", "circle"}) {
    const Sprite* found = SpriteLibrary::Find(name);
    ASSERT_NE(found, nullptr) << name;
    const Sprite& s = *found;
    size_t inked = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        inked += UIAtlas::Instance().pixels()[((s.y + y) * UIAtlas::kSize + s.x + x) * 4 + 3] > 128;
      }
    }
    const float share = static_cast<float>(inked) / (s.width * s.height);
    EXPECT_GT(share, 0.05f) << name;
    if (std::string(name) != "white") {
      EXPECT_LT(share, 0.99f) << name;
    }
  }
}

// The fixture start screen drawn off screen at two phone sizes: the elements fall at the same
// places relative to the screen, in their colours, with their texts drawn; each frame is saved
// as ui_fixture_<w>x<h>.png for a look.
TEST(UIRenderTest, FixtureCanvasDrawsAtBothPhoneSizes) {
  for (const auto& [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Time::Reset();
    Input::Reset();
    Screen::SetSize(w, h);
    std::string error;
    if (TestWindow(error) == nullptr) {
      GTEST_SKIP() << "no GL here: " << error;
    }
    Screen::SetSize(w, h);
    {
      Scene scene;
      UIFixture f = UIFixture::Build(scene);
      f.field->ActivateInputField();  // the caret shows
      Input::BeginFrame();
      scene.RunFrame(1.0f / 60.0f);
      glViewport(0, 0, w, h);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      scene.System<UISystem>().RenderUI();
      EXPECT_EQ(scene.System<UISystem>().drawCalls(), 1);
      std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
      EXPECT_TRUE(WritePNG("ui_fixture_" + std::to_string(w) + "x" + std::to_string(h) + ".png",
                           frame, w, h));

      const float s = w / 540.0f;  // pixels per pixel of the small screen
      const Pixel backdrop = ReadPixel(Vec2(30, 600) * s);
      EXPECT_NEAR(backdrop.b, UIFixture::kBackdrop.b, 0.02f);
      const Pixel panel = ReadPixel(Vec2(90, 560) * s);
      EXPECT_GT(panel.r, 0.97f);
      EXPECT_GT(panel.b, 0.97f);
      const Vec3 buttonCentre = f.button->gameObject().GetComponent<RectTransform>()->position();
      const Pixel button = ReadPixel(Vec2(buttonCentre) + Vec2(-120, -10) * s);
      EXPECT_GT(button.g, button.r + 0.3f);
      EXPECT_GT(button.g, button.b + 0.3f);
      // Texts: dark ink inside the title and the typed name, white on the button.
      EXPECT_GT(DarkPixels(ScreenRect(*f.title->rectTransform()), 0.4f), 300 * s * s);
      EXPECT_GT(DarkPixels(ScreenRect(*f.field->textComponent->rectTransform()), 0.4f),
                150 * s * s);
    }
  }
}

MeshRenderer* Box(Scene& scene, const std::string& name, Vec3 position, Vec3 size, Color color) {
  GameObject* object = scene.CreateGameObject(name);
  object->transform().SetPosition(position);
  object->transform().SetLocalScale(size);
  auto* renderer = object->AddComponent<MeshRenderer>();
  renderer->mesh = Primitive::Box;
  auto material = std::make_shared<Material>();
  material->color = color;
  material->unlit = true;
  renderer->sharedMaterial = material;
  return renderer;
}

// A label standing on a gate in the 3D scene (a world-space canvas): drawn where the main
// camera sees its points, reading left to right, and hidden by a post that stands before it.
TEST(UIRenderTest, WorldSpaceLabelStandsInTheScene) {
  std::string error;
  if (TestWindow(error) == nullptr) {
    GTEST_SKIP() << "no GL here: " << error;
  }
  Time::Reset();
  Input::Reset();
  Screen::SetSize(540, 960);
  Scene scene;
  scene.System<Renderer>();
  GameObject* cameraObject = scene.CreateGameObject("Main Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->transform().SetPosition({0, 1, -6});
  Camera* camera = cameraObject->AddComponent<Camera>();
  Box(scene, "Gate", {0, 1, 0.2f}, {3, 2, 0.2f}, {0.2f, 0.3f, 0.9f, 1});
  Box(scene, "Post", {0.9f, 1, -1.5f}, {0.8f, 3, 0.1f}, {0.9f, 0.1f, 0.1f, 1});

  GameObject* labelRoot = scene.CreateGameObject("Label");
  labelRoot->AddComponent<RectTransform>()->sizeDelta = {240, 120};
  Canvas* canvas = labelRoot->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::WorldSpace;
  labelRoot->transform().SetPosition({0, 1, 0});
  labelRoot->transform().SetLocalScale(Vec3(0.01f));
  // Two marks: green on the label's left, yellow on its right, behind the post.
  Image* left = UIFixture::Element(scene, labelRoot, "Left", {0.5f, 0.5f}, {-80, 0}, {40, 40})
                    ->gameObject()
                    .AddComponent<Image>();
  left->color = {0.1f, 0.9f, 0.2f, 1};
  Image* right = UIFixture::Element(scene, labelRoot, "Right", {0.5f, 0.5f}, {90, 0}, {40, 40})
                     ->gameObject()
                     .AddComponent<Image>();
  right->color = {1.0f, 0.9f, 0.1f, 1};
  UIFixture::Label(scene, labelRoot, "Factor", "X 2", {0, 0}, {240, 120}, 90, true, {1, 1, 1, 1});

  Input::BeginFrame();
  scene.RunFrame(1.0f / 60.0f);
  std::vector<uint8_t> frame;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(scene.System<Renderer>().ReadLastFrame(frame, w, h));
  const auto at = [&](Vec2 p) {
    const size_t i = (static_cast<size_t>(p.y) * w + static_cast<size_t>(p.x)) * 4;
    return Pixel{frame[i] / 255.0f, frame[i + 1] / 255.0f, frame[i + 2] / 255.0f};
  };
  std::vector<uint8_t> copy = frame;
  EXPECT_TRUE(WritePNG("ui_world_label.png", copy, w, h));

  const Vec2 leftPixel =
      RectTransformUtility::WorldToScreenPoint(camera, left->rectTransform()->position());
  const Vec2 rightPixel =
      RectTransformUtility::WorldToScreenPoint(camera, right->rectTransform()->position());
  EXPECT_LT(leftPixel.x, 270.0f);  // the label's +x is the screen's right
  const Pixel seen = at(leftPixel);
  EXPECT_GT(seen.g, 0.8f);
  EXPECT_LT(seen.r, 0.3f);
  const Pixel hidden = at(rightPixel);
  EXPECT_GT(hidden.r, 0.8f);  // the post, not the yellow mark
  EXPECT_LT(hidden.g, 0.3f);
}

}  // namespace
}  // namespace sw::test
