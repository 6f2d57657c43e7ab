#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/render/window.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "support/scene_fixture.h"

namespace sw {
namespace {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  int sum() const { return r + g + b; }
};

// Draws small code-built scenes into an offscreen window (SDL's offscreen driver under CTest)
// and reads the pixels back.
class RenderPixelsTest : public test::SceneTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    window = Window::Open(160, 240, "render test", &error);
    ASSERT_NE(window, nullptr) << error;
  }
  static void TearDownTestSuite() { window.reset(); }

  void SetUp() override {
    ASSERT_NE(window, nullptr);
    SceneTest::SetUp();
    Screen::SetSize(window->width(), window->height());
    scene->SetRenderEnabled(true);
    renderer = &scene->System<Renderer>();
  }

  MeshRenderer& Add(Primitive mesh, const Vec3& position, const Vec3& scale, const Color& color) {
    GameObject* go = scene->CreateGameObject(PrimitiveName(mesh));
    go->transform().SetPosition(position);
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->material().color = color;
    return *r;
  }
  Camera& AddCamera(const Vec3& position, const Vec3& lookAt) {
    GameObject* go = scene->CreateGameObject("Main Camera");
    go->tag = "MainCamera";
    go->transform().SetPosition(position);
    go->transform().LookAt(lookAt);
    return *go->AddComponent<Camera>();
  }
  void AddLight(const Vec3& euler) {
    GameObject* go = scene->CreateGameObject("Light");
    go->transform().SetEulerAngles(euler);
    go->AddComponent<Light>();
  }
  // A frame drawn and finished; the pixels of the kept picture.
  void Draw() {
    RunFrames(1);
    ASSERT_TRUE(renderer->ReadLastFrame(pixels, width, height));
  }
  Rgb At(const Vec3& screen) const {
    const int x = static_cast<int>(screen.x);
    const int y = static_cast<int>(screen.y);
    EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << "," << y;
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }

  void CheckCubesScene();

  static inline std::unique_ptr<Window> window;
  Renderer* renderer = nullptr;
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// The shared check of both GL dialects: cubes in their colour where they are projected, +x on the
// right, a shadow on the ground, and a capture with the same pixels top-down.
void RenderPixelsTest::CheckCubesScene() {
  Add(Primitive::Box, {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f}, {0.55f, 0.8f, 0.4f, 1.0f});
  Add(Primitive::Box, {2.0f, 0.5f, 0.0f}, Vec3(1.0f), {1.0f, 0.1f, 0.1f, 1.0f});
  Add(Primitive::Box, {-2.0f, 0.5f, 0.0f}, Vec3(1.0f), {0.1f, 0.2f, 1.0f, 1.0f});
  // The light falls forward (+z) and down at 50 degrees: the red cube's shadow lies on the
  // ground from z = 0.5 to about 1.3 behind it.
  AddLight({50.0f, 0.0f, 0.0f});
  const Camera& camera = AddCamera({0.0f, 14.0f, -3.0f}, {0.0f, 0.0f, 1.0f});
  Draw();

  const Vec3 red = camera.WorldToScreenPoint({2.0f, 1.0f, 0.0f});
  const Vec3 blue = camera.WorldToScreenPoint({-2.0f, 1.0f, 0.0f});
  EXPECT_GT(red.x, width / 2.0f);
  EXPECT_LT(blue.x, width / 2.0f);
  const Rgb redPixel = At(red);
  EXPECT_GT(redPixel.r, 150);
  EXPECT_LT(redPixel.g, 90);
  EXPECT_LT(redPixel.b, 90);
  const Rgb bluePixel = At(blue);
  EXPECT_GT(bluePixel.b, 150);
  EXPECT_LT(bluePixel.r, 90);

  const Rgb shadow = At(camera.WorldToScreenPoint({2.0f, 0.0f, 0.9f}));
  const Rgb lit = At(camera.WorldToScreenPoint({0.0f, 0.0f, 0.9f}));
  const Rgb front = At(camera.WorldToScreenPoint({2.0f, 0.0f, -1.2f}));
  EXPECT_GT(lit.g, lit.r);  // ground green
  EXPECT_GT(shadow.g, shadow.b);
  EXPECT_LT(shadow.sum(), lit.sum() * 0.8);
  EXPECT_NEAR(front.sum(), lit.sum(), 12);  // no shadow on the side towards the light

  // The capture is the same picture, rows top-down.
  // Each test program writes its own file: the desktop and the ES variants run side by side.
  const std::string path = ::testing::TempDir() + "render_capture_" + std::to_string(::getpid()) +
                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           ".png";
  std::string error;
  ASSERT_TRUE(ScreenCapture::CaptureToPNG(path, &error)) << error;
  int w = 0;
  int h = 0;
  int channels = 0;
  uint8_t* png = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  const int row = height - 1 - static_cast<int>(red.y);
  const uint8_t* p = png + (static_cast<size_t>(row) * w + static_cast<int>(red.x)) * 4;
  EXPECT_EQ(p[0], redPixel.r);
  EXPECT_EQ(p[1], redPixel.g);
  EXPECT_EQ(p[2], redPixel.b);
  EXPECT_EQ(p[3], 255);
  stbi_image_free(png);
  std::filesystem::remove(path);
}

TEST_F(RenderPixelsTest, CubesShowTheirColourWhereProjectedWithXOnTheRightAndCastShadows) {
  CheckCubesScene();
}

// The phones' dialect, GLSL ES 3.00 in an ES 3.0 context, which Mesa gives on the desktop too.
class RenderPixelsEsTest : public RenderPixelsTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    window = Window::Open(160, 240, "render test", &error, GlApi::Es);
    ASSERT_NE(window, nullptr) << error;
  }
};

TEST_F(RenderPixelsEsTest, SameSceneDrawsTheSameWayWithTheEsShaders) {
  ASSERT_FALSE(epoxy_is_desktop_gl());
  CheckCubesScene();
}

TEST_F(RenderPixelsTest, ManyObjectsShareAFewDrawCalls) {
  Add(Primitive::Box, {0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 30.0f}, {0.55f, 0.8f, 0.4f, 1.0f});
  auto wood = std::make_shared<Material>();
  for (int i = 0; i < 300; i++) {
    GameObject* go = scene->CreateGameObject("Wood");
    go->transform().SetPosition({(i % 20) * 0.4f - 4.0f, 0.08f, (i / 20) * 0.4f});
    go->transform().SetLocalScale({0.5f, 0.16f, 0.16f});
    go->AddComponent<MeshRenderer>()->sharedMaterial = wood;
  }
  for (int i = 0; i < 40; i++) {
    MeshRenderer& trunk = Add(Primitive::Cylinder, {i * 0.2f - 4.0f, 1.0f, 10.0f},
                              {0.6f, 2.0f, 0.6f}, {0.5f, 0.3f, 0.15f, 1.0f});
    trunk.castShadows = i % 2 == 0;
  }
  AddLight({55.0f, 30.0f, 0.0f});
  AddCamera({0.0f, 16.0f, -10.0f}, {0.0f, 0.0f, 8.0f});
  Draw();
  EXPECT_EQ(renderer->drawnObjects(), 341);
  // Boxes, cylinders and then the ground (large, drawn after the others so that they hide most
  // of it) once into the shadow map and once into the frame, and the sky.
  EXPECT_EQ(renderer->drawCalls(), 7);
  // Beyond the ground's far edge the sky shows.
  const Rgb sky = At({width / 2.0f, height - 1.0f, 0.0f});
  EXPECT_GT(sky.b, 200);
  EXPECT_GT(sky.b, sky.r);
}

// The sky is drawn only where a view can show it: a box that fills the whole picture (the ground
// seen from above, reaching behind the camera too) leaves no pixel for it; from inside a box, its
// faces turn away and the sky shows.
TEST_F(RenderPixelsTest, TheSkyIsLeftOutOnlyWhenOneBoxFillsTheView) {
  const struct {
    const char* view;
    Vec3 camera;
    Vec3 lookAt;
    bool sky;
  } cases[] = {
      {"straight down onto the box", {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.01f}, false},
      {"down at an angle, the box reaching behind",
       {0.0f, 12.0f, -8.0f},
       {0.0f, 0.0f, 4.0f},
       false},
      {"towards the horizon", {0.0f, 2.0f, -15.0f}, {0.0f, 2.0f, 10.0f}, true},
      {"from inside the box", {0.0f, -0.5f, 0.0f}, {0.0f, -0.5f, 10.0f}, true},
  };
  const Color green{0.55f, 0.8f, 0.4f, 1.0f};
  Add(Primitive::Box, {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 100.0f}, green).material().unlit = true;
  Camera& camera = AddCamera({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.01f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    camera.transform().SetPosition(c.camera);
    camera.transform().LookAt(c.lookAt);
    Draw();
    // The box, and the sky when it is drawn (no light: no shadow map).
    EXPECT_EQ(renderer->drawCalls(), c.sky ? 2 : 1);
    const Rgb top = At({width / 2.0f, height - 1.0f, 0.0f});
    const Rgb centre = At({width / 2.0f, height / 2.0f, 0.0f});
    if (c.sky) {
      EXPECT_GT(top.b, 200);
      EXPECT_GT(top.b, top.g);
    } else {
      for (const Rgb& corner : {At({0.0f, 0.0f, 0.0f}), At({width - 1.0f, height - 1.0f, 0.0f}),
                                At({0.0f, height - 1.0f, 0.0f}), top}) {
        EXPECT_GT(corner.g, corner.b + 60);  // the box, nowhere the sky's blue
      }
    }
    if (c.sky && c.camera.y < 0.0f) {
      EXPECT_GT(centre.b, 200);  // inside the box its faces turn away: all sky
    }
  }
}

TEST_F(RenderPixelsTest, ShapesOutOfViewAreLeftOutButStillCastTheirShadowsIntoIt) {
  Add(Primitive::Plane, {0.0f, 0.0f, 0.0f}, {40.0f, 1.0f, 40.0f}, {0.55f, 0.8f, 0.4f, 1.0f});
  AddLight({90.0f, 0.0f, 0.0f});  // straight down
  const Camera& camera = AddCamera({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.01f});
  // Above the camera, out of its view; its shadow falls on the middle of the picture.
  Add(Primitive::Box, {0.0f, 12.0f, 0.0f}, {2.0f, 0.5f, 2.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
  // Far off: in neither.
  Add(Primitive::Sphere, {200.0f, 0.5f, 200.0f}, Vec3(1.0f), {1.0f, 0.0f, 0.0f, 1.0f});
  Draw();
  EXPECT_EQ(renderer->drawnObjects(), 1);
  const Rgb shadow = At(camera.WorldToScreenPoint({0.0f, 0.0f, 0.0f}));
  const Rgb lit = At(camera.WorldToScreenPoint({2.5f, 0.0f, 0.0f}));
  EXPECT_LT(shadow.sum(), lit.sum() * 0.8);
}

TEST_F(RenderPixelsTest, InstancedDrawsLastOneFrameAndTransparentOnesBlend) {
  Add(Primitive::Plane, {0.0f, 0.0f, 0.0f}, {20.0f, 1.0f, 20.0f}, {0.2f, 0.2f, 0.2f, 1.0f});
  const Camera& camera = AddCamera({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.01f});
  Material yellow;
  yellow.color = {1.0f, 0.9f, 0.1f, 1.0f};
  yellow.unlit = true;
  const Mat4 models[] = {glm::translate(Mat4(1.0f), Vec3(2.0f, 0.5f, 0.0f)),
                         glm::translate(Mat4(1.0f), Vec3(-2.0f, 0.5f, 0.0f))};
  renderer->DrawInstanced(Primitive::Box, yellow, models, 2);
  MeshRenderer& glass =
      Add(Primitive::Box, {0.0f, 0.5f, 2.0f}, Vec3(1.0f), {1.0f, 1.0f, 1.0f, 0.5f});
  glass.material().transparent = true;
  glass.material().unlit = true;
  Draw();
  const Vec3 first = camera.WorldToScreenPoint({2.0f, 1.0f, 0.0f});
  const Vec3 second = camera.WorldToScreenPoint({-2.0f, 1.0f, 0.0f});
  const Vec3 halfWhite = camera.WorldToScreenPoint({0.0f, 1.0f, 2.0f});
  EXPECT_GT(At(first).g, 200);
  EXPECT_GT(At(second).g, 200);
  const Rgb blended = At(halfWhite);
  const Rgb ground = At(camera.WorldToScreenPoint({0.0f, 0.0f, -3.0f}));
  EXPECT_GT(blended.r, ground.r + 60);
  EXPECT_LT(blended.r, 230);
  Draw();
  EXPECT_NEAR(At(first).sum(), ground.sum(), 12);
}

TEST_F(RenderPixelsTest, FogTurnsDistantSurfacesIntoTheFogColour) {
  Add(Primitive::Plane, {0.0f, 0.0f, 0.0f}, {20.0f, 1.0f, 20.0f}, {1.0f, 0.1f, 0.1f, 1.0f});
  AddLight({50.0f, 0.0f, 0.0f});
  const Camera& camera = AddCamera({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.01f});
  const Vec3 centre = camera.WorldToScreenPoint({0.0f, 0.0f, 0.0f});
  Draw();
  EXPECT_GT(At(centre).r, 150);
  RenderSettings& look = scene->System<RenderSettings>();
  look.fog = true;
  look.fogColor = {0.2f, 0.4f, 0.8f, 1.0f};
  look.fogStart = 2.0f;
  look.fogEnd = 5.0f;
  Draw();
  const Rgb fogged = At(centre);
  EXPECT_NEAR(fogged.r, 51, 2);
  EXPECT_NEAR(fogged.g, 102, 2);
  EXPECT_NEAR(fogged.b, 204, 2);
}

// A phone's system may destroy the GL context while the game is in the background. The scene's
// systems let go of every GL object, before the context goes or after it went, and build them
// all again in a new one (programs, meshes, the shadow map, the frame target, the UI's atlas with
// its glyphs): the picture comes back the same.
TEST_F(RenderPixelsTest, APictureComesBackTheSameInANewGlContext) {
  Add(Primitive::Box, {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f}, {0.55f, 0.8f, 0.4f, 1.0f});
  Add(Primitive::Box, {2.0f, 0.5f, 0.0f}, Vec3(1.0f), {1.0f, 0.1f, 0.1f, 1.0f});
  Add(Primitive::Sphere, {-2.0f, 0.5f, 0.0f}, Vec3(1.0f), {0.1f, 0.2f, 1.0f, 1.0f});
  Add(Primitive::Capsule, {0.0f, 1.0f, 2.0f}, {0.8f, 1.0f, 0.8f}, {1.0f, 0.8f, 0.2f, 1.0f});
  AddLight({50.0f, 20.0f, 0.0f});
  const Camera& camera = AddCamera({0.0f, 14.0f, -3.0f}, {0.0f, 0.0f, 1.0f});
  GameObject* ui = scene->CreateGameObject("UI");
  ui->AddComponent<RectTransform>();
  ui->AddComponent<Canvas>();
  GameObject* label = scene->CreateGameObject("Label", ui);
  RectTransform* rect = label->AddComponent<RectTransform>();
  rect->sizeDelta = {900.0f, 300.0f};
  label->AddComponent<Image>()->color = {0.1f, 0.1f, 0.3f, 0.5f};
  GameObject* textObject = scene->CreateGameObject("Text", label);
  textObject->AddComponent<RectTransform>()->sizeDelta = {900.0f, 300.0f};
  Text* text = textObject->AddComponent<Text>();
  text->text = "Stackwood 42";
  text->fontSize = 150.0f;
  Draw();
  const std::vector<uint8_t> before = pixels;
  // The shadow and the text are there to be lost.
  const Rgb shadowed = At(camera.WorldToScreenPoint({2.5f, 0.0f, 1.2f}));
  const Rgb lit = At(camera.WorldToScreenPoint({-4.0f, 0.0f, -2.0f}));
  ASSERT_LT(shadowed.sum(), lit.sum() * 0.85);
  ASSERT_GT(scene->System<UISystem>().drawCalls(), 0);

  const struct {
    const char* order;
    bool releaseFirst;
  } cases[] = {{"released, then the context destroyed", true},
               {"the context lost, then released", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    if (c.releaseFirst) {
      scene->ReleaseGpuObjects(true);
      window->DestroyContext();
    } else {
      window->DestroyContext();
      scene->ReleaseGpuObjects(false);
    }
    ASSERT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    RunFrames(2);  // the game runs on without a context, drawing nothing
    EXPECT_EQ(renderer->drawCalls(), 0);
    std::string error;
    ASSERT_TRUE(window->CreateContext(&error)) << error;
    Draw();
    ASSERT_EQ(pixels.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
      differing += std::abs(pixels[i] - before[i]) > 2;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(scene->System<UISystem>().drawCalls(), 0);
  }
}

TEST(RenderWithoutWindowTest, DrawsNothingAndHasNothingToCapture) {
  ASSERT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  Scene scene;
  Renderer& renderer = scene.System<Renderer>();
  scene.CreateGameObject("Camera")->AddComponent<Camera>();
  scene.CreateGameObject("Box")->AddComponent<MeshRenderer>();
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(renderer.drawCalls(), 0);
  std::string error;
  EXPECT_FALSE(ScreenCapture::CaptureToPNG(::testing::TempDir() + "none.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sw
