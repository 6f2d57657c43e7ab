// Draws a level-sized static scene through the whole engine (objects, renderers, the frame loop)
// in a real window with vsync off, and prints one line:
//   matchrender P=540 size=540x960 frames=600 ms_per_frame=7.12 draw_calls=16 allocs=0
// ms_per_frame is the mean after 30 warm-up frames; draw_calls and allocs (heap allocations
// through operator new) are per frame over the same frames.
//
// The match scene (the default) carries a match's load: trees with their rings, pieces of wood,
// towers, and four characters built of capsules and spheres as the game's are (about 800
// objects, most of them in the shadow map). --scene level draws the plainer level scene that
// the other engines' comparison scene copies (300 pieces by default there).
//
//   bench_render [--scene match|level] [--size WxH] [--frames N] [--pieces P] [--screenshot FILE]

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/allocation_counter.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/render/window.h"

namespace {

constexpr int kWarmUpFrames = 30;

struct Options {
  int width = 540;
  int height = 960;
  long frames = 600;
  int pieces = -1;  // the scene's own number
  bool match = true;
  std::string screenshot;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--size" && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 ||
          o.height <= 0) {
        return false;
      }
    } else if (arg == "--frames" && hasValue) {
      o.frames = std::atol(argv[++i]);
    } else if (arg == "--pieces" && hasValue) {
      o.pieces = std::atoi(argv[++i]);
    } else if (arg == "--scene" && hasValue) {
      const std::string scene = argv[++i];
      if (scene != "match" && scene != "level") {
        return false;
      }
      o.match = scene == "match";
    } else if (arg == "--screenshot" && hasValue) {
      o.screenshot = argv[++i];
    } else {
      return false;
    }
  }
  if (o.pieces < 0) {
    o.pieces = o.match ? 540 : 300;
  }
  return o.frames > kWarmUpFrames;
}

std::shared_ptr<sw::Material> Flat(float r, float g, float b) {
  auto material = std::make_shared<sw::Material>();
  material->color = {r, g, b, 1.0f};
  return material;
}

sw::GameObject* Add(sw::Scene& scene, sw::Primitive mesh, const sw::Vec3& position,
                    const sw::Vec3& scale, const std::shared_ptr<sw::Material>& material,
                    float yaw = 0.0f, sw::GameObject* parent = nullptr) {
  sw::GameObject* go = scene.CreateGameObject(sw::PrimitiveName(mesh), parent);
  // In the parent's space: a character's parts stand around their own character.
  go->transform().SetLocalPosition(position);
  go->transform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
  go->transform().SetLocalScale(scale);
  auto* renderer = go->AddComponent<sw::MeshRenderer>();
  renderer->mesh = mesh;
  renderer->sharedMaterial = material;
  return go;
}

// The comparison scene, as other engines draw it too.
void BuildLevel(sw::Scene& scene, int pieces) {
  using sw::Primitive;
  using sw::Random;
  using sw::Vec3;
  const auto grey = Flat(0.6f, 0.6f, 0.6f);
  const std::shared_ptr<sw::Material> colours[] = {grey, Flat(0.2f, 0.5f, 1.0f),
                                                   Flat(1.0f, 0.3f, 0.3f), Flat(0.3f, 0.9f, 0.3f),
                                                   Flat(1.0f, 0.8f, 0.2f)};
  const auto* owners = &colours[1];
  const auto brown = Flat(0.5f, 0.3f, 0.15f);

  Add(scene, Primitive::Box, {0.0f, -0.5f, 10.0f}, {30.0f, 1.0f, 40.0f}, Flat(0.55f, 0.8f, 0.4f));
  for (int i = 0; i < 40; i++) {
    const float x = Random::Range(-13.0f, 13.0f);
    const float z = Random::Range(-8.0f, 28.0f);
    Add(scene, Primitive::Cylinder, {x, 1.0f, z}, {0.6f, 2.0f, 0.6f}, brown);
    Add(scene, Primitive::Cone, {x, 2.8f, z}, {2.0f, 2.0f, 2.0f}, owners[i % 4]);
  }
  for (int i = 0; i < 4; i++) {
    Add(scene, Primitive::Box, {-10.5f + 7.0f * i, 4.0f, 22.0f}, {3.0f, 8.0f, 3.0f}, owners[i]);
    // Radius 0.4, 1.8 tall: the unit capsule (radius 0.5, 2 tall) scaled.
    Add(scene, Primitive::Capsule, {-4.5f + 3.0f * i, 0.9f, 2.0f}, {0.8f, 0.9f, 0.8f}, owners[i]);
  }
  for (int i = 0; i < pieces; i++) {
    const float x = Random::Range(-13.0f, 13.0f);
    const float z = Random::Range(-8.0f, 28.0f);
    const float yaw = Random::Range(0.0f, 360.0f);
    Add(scene, Primitive::Box, {x, 0.08f, z}, {0.5f, 0.16f, 0.16f}, colours[i % 5], yaw);
  }

  sw::GameObject* light = scene.CreateGameObject("Directional Light");
  light->transform().SetEulerAngles({55.0f, -30.0f, 0.0f});
  light->AddComponent<sw::Light>()->shadows = true;
  sw::RenderSettings& look = scene.System<sw::RenderSettings>();
  look.ambientColor = {0.6f, 0.65f, 0.7f, 1.0f};
  look.ambientIntensity = 0.6f;
  look.skyColor = {0.55f, 0.75f, 0.95f, 1.0f};

  sw::GameObject* camera = scene.CreateGameObject("Main Camera");
  camera->tag = "MainCamera";
  camera->transform().SetPosition({0.0f, 16.0f, -10.0f});
  camera->transform().LookAt({0.0f, 0.0f, 8.0f});
  camera->AddComponent<sw::Camera>()->fieldOfView = 60.0f;
}

// What a match adds to the level: rings on every tree, bushes, and four characters of eight
// capsules and five spheres each (body, limbs, head, hands, eyes), in the sizes the game uses,
// and the match's distance fog.
void AddMatchLoad(sw::Scene& scene) {
  using sw::Primitive;
  using sw::Random;
  using sw::Vec3;
  sw::RenderSettings& look = scene.System<sw::RenderSettings>();
  look.fog = true;
  look.fogStart = 40.0f;
  look.fogEnd = 90.0f;
  const auto ring = Flat(0.3f, 0.8f, 0.3f);
  const auto skin = Flat(1.0f, 0.8f, 0.6f);
  const auto dark = Flat(0.1f, 0.1f, 0.1f);
  const auto bush = Flat(0.2f, 0.5f, 0.25f);
  const std::shared_ptr<sw::Material> owners[] = {Flat(0.2f, 0.5f, 1.0f), Flat(1.0f, 0.3f, 0.3f),
                                                  Flat(0.3f, 0.9f, 0.3f), Flat(1.0f, 0.8f, 0.2f)};
  for (int i = 0; i < 100; i++) {
    const float x = Random::Range(-13.0f, 13.0f);
    const float z = Random::Range(-8.0f, 28.0f);
    Add(scene, Primitive::Cylinder, {x, 0.3f + 0.3f * (i % 3), z}, {0.66f, 0.07f, 0.66f}, ring);
  }
  for (int i = 0; i < 6; i++) {
    Add(scene, Primitive::Sphere, {-10.5f + 4.2f * i, 0.3f, 6.0f + 3.0f * i}, {1.3f, 0.8f, 1.3f},
        bush);
  }
  for (int c = 0; c < 4; c++) {
    sw::GameObject* root = scene.CreateGameObject("Character");
    root->transform().SetPosition({-6.0f + 4.0f * c, 0.0f, 3.0f});
    root->transform().SetEulerAngles({0.0f, 40.0f * c, 0.0f});
    const auto& colour = owners[c];
    Add(scene, Primitive::Capsule, {0.0f, 1.1f, 0.0f}, {0.5f, 0.4f, 0.45f}, colour, 0.0f, root);
    for (float side : {-1.0f, 1.0f}) {
      Add(scene, Primitive::Capsule, {0.35f * side, 1.2f, 0.0f}, {0.15f, 0.3f, 0.15f}, colour, 0.0f,
          root);
      Add(scene, Primitive::Capsule, {0.15f * side, 0.4f, 0.0f}, {0.18f, 0.35f, 0.18f}, colour,
          0.0f, root);
      Add(scene, Primitive::Capsule, {0.2f * side, 0.05f, 0.1f}, {0.18f, 0.08f, 0.25f}, dark, 0.0f,
          root);
      Add(scene, Primitive::Sphere, {0.4f * side, 0.9f, 0.1f}, Vec3(0.13f), skin, 0.0f, root);
      Add(scene, Primitive::Sphere, {0.1f * side, 1.9f, 0.18f}, Vec3(0.07f), dark, 0.0f, root);
    }
    Add(scene, Primitive::Capsule, {0.0f, 1.55f, 0.0f}, {0.2f, 0.08f, 0.2f}, skin, 0.0f, root);
    Add(scene, Primitive::Sphere, {0.0f, 1.8f, 0.0f}, Vec3(0.42f), skin, 0.0f, root);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Initialization.
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: bench_render [--scene match|level] [--size WxH] [--frames N>%d] [--pieces P] "
        "[--screenshot FILE]\n",
        kWarmUpFrames);
    return 2;
  }
  std::string error;
  auto window = sw::Window::Open(options.width, options.height, "Stackwood bench", &error);
  if (window == nullptr) {
    std::fprintf(stderr, "bench_render: %s\n", error.c_str());
    return 1;
  }
  window->SetSwapInterval(0);
  sw::Time::Reset();
  sw::Random::InitState(7);
  int exitCode = 0;
  {
    sw::Scene scene;
    sw::Renderer& renderer = scene.System<sw::Renderer>();
    BuildLevel(scene, options.pieces);
    if (options.match) {
      AddMatchLoad(scene);
    }

    // Main loop: warm up, then measure.
    long long drawCalls = 0;
    long long allocationsAtStart = 0;
    auto start = std::chrono::steady_clock::now();
    for (long frame = 0; frame < options.frames; frame++) {
      if (frame == kWarmUpFrames) {
        start = std::chrono::steady_clock::now();
        allocationsAtStart = bench::AllocationCount();
      }
      sw::Input::BeginFrame();
      window->PumpEvents();
      scene.RunFrame(1.0f / 60.0f);
      window->Present();
      if (frame >= kWarmUpFrames) {
        drawCalls += renderer.drawCalls();
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long measured = options.frames - kWarmUpFrames;
    const double allocations =
        static_cast<double>(bench::AllocationCount() - allocationsAtStart) / measured;
    std::printf("%s P=%d size=%dx%d frames=%ld ms_per_frame=%.2f draw_calls=%lld allocs=%g\n",
                options.match ? "matchrender" : "levelrender", options.pieces, sw::Screen::width(),
                sw::Screen::height(), options.frames, seconds * 1000.0 / measured,
                drawCalls / measured, allocations);

    if (!options.screenshot.empty() &&
        !sw::ScreenCapture::CaptureToPNG(options.screenshot, &error)) {
      std::fprintf(stderr, "bench_render: %s\n", error.c_str());
      exitCode = 1;
    }
  }

  // De-initialization.
  return exitCode;
}
