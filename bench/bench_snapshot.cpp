// Draws one dumped frame (stackwood --dump-frame N FILE) through the whole engine, as the game
// draws it: a window with vsync off, the objects as MeshRenderers, the particles queued as
// instanced draws, and a small HUD (two panels, labels). Prints one line:
//   snapshot size=540x960 frames=300 items=893 ms_per_frame=9.10 cpu_ms_per_frame=41.20 ...
// Both figures are means over the frames after 30 warm-up frames; cpu_ms_per_frame is the CPU
// time of every thread of the process (the driver's too), per frame.
//
//   bench_snapshot DUMP [--size WxH] [--frames N] [--ui 0|1] [--screenshot FILE]
//                       [--policy auto|full|software]
//
// --policy full draws with the dump's own picture settings (the same as the other engines get
// when compared); software lets a software rasteriser draw without multisampling and with fewer
// shadow taps; auto (the default) picks as the game does.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/frame_dump.h"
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

namespace {

// Frames 0 to 29 are drawn but not measured. main adds them to the requested count, so --frames
// 300 draws 330.
constexpr int kWarmUpFrames = 30;

// Each default holds until Parse meets the matching option. An empty dump means that no path was
// given, which Parse refuses at its end.
struct Options {
  std::string dump;
  int width = 540;
  int height = 960;
  long frames = 300;
  bool ui = true;
  std::string screenshot;
  std::string policy = "auto";
};

// Returns false for whatever it can't place. An option that comes last without its value fails
// every hasValue test, and as it begins with -- it isn't taken for the dump either, so it ends in
// the final else.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--size" && hasValue) {
      // Both numbers have to be read: "540" alone yields one conversion and is refused, as are
      // zero and negative sizes.
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 ||
          o.height <= 0) {
        return false;
      }
    } else if (arg == "--frames" && hasValue) {
      // Text without a number becomes 0 here, which the check at the end refuses.
      o.frames = std::atol(argv[++i]);
    } else if (arg == "--ui" && hasValue) {
      o.ui = std::atoi(argv[++i]) != 0;
    } else if (arg == "--screenshot" && hasValue) {
      o.screenshot = argv[++i];
    } else if (arg == "--policy" && hasValue) {
      o.policy = argv[++i];
      if (o.policy != "auto" && o.policy != "full" && o.policy != "software") {
        return false;
      }
    } else if (o.dump.empty() && arg.rfind("--", 0) != 0) {
      // Just one bare argument is accepted: once dump is filled, a second one falls through to the
      // error.
      o.dump = arg;
    } else {
      return false;
    }
  }
  // A positive frame count also keeps the means in main from dividing by zero.
  return !o.dump.empty() && o.frames > 0;
}

// User and system time together, with whole seconds and microseconds summed apart: 1.6 s user and
// 0.7 s system give 1 + 1300000 * 1e-6 = 2.3. The value counts from the start of the process, so
// main uses the difference of two calls.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

sw::Color ToColor(const sw::Vec3& v) {
  return {v.x, v.y, v.z, 1.0f};
}

// A world matrix as the position, rotation and scale of a transform without a parent.
void SetPose(sw::Transform& t, const sw::Mat4& m) {
  // Each column of a rotation times a scale is a unit axis times its factor, so the column's
  // length is that factor. Shear has no place in this split and is lost.
  sw::Vec3 scale{glm::length(sw::Vec3(m[0])), glm::length(sw::Vec3(m[1])),
                 glm::length(sw::Vec3(m[2]))};
  // The identity, w first. It stays when an axis has shrunk to almost nothing, as dividing by that
  // length would give no usable direction.
  sw::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  if (scale.x > 1e-8f && scale.y > 1e-8f && scale.z > 1e-8f) {
    glm::mat3 basis{sw::Vec3(m[0]) / scale.x, sw::Vec3(m[1]) / scale.y, sw::Vec3(m[2]) / scale.z};
    // A negative determinant means the matrix mirrors, which no quaternion can express. Turning
    // both the x axis and its factor round leaves their product as it was: a first column (-2, 0,
    // 0) gives the length 2 and the axis (-1, 0, 0), and ends as the scale -2 with the axis (1, 0,
    // 0).
    if (glm::determinant(basis) < 0.0f) {
      scale.x = -scale.x;
      basis[0] = -basis[0];
    }
    rotation = glm::normalize(glm::quat_cast(basis));
  }
  t.SetLocalPose(sw::Vec3(m[3]), rotation, scale);
}

// One instanced draw: a mesh, a material and a matrix for each copy. The shared pointer keeps the
// material alive after BuildScene's map of materials is gone.
struct Instanced {
  sw::Primitive mesh = sw::Primitive::Box;
  std::shared_ptr<sw::Material> material;
  std::vector<sw::Mat4> models;
};

using MaterialKey = std::tuple<float, float, float, float, float, bool, bool>;

// Gives items of the same look one shared material, so BuildScene can compare looks by pointer.
// The key holds every value that is set on the material; a further property would have to join it,
// or items differing just in that would share one. Floats are compared exactly.
std::shared_ptr<sw::Material> MaterialFor(
    const sw::FrameDump::Item& it, std::map<MaterialKey, std::shared_ptr<sw::Material>>& all) {
  const MaterialKey key{it.color.r,    it.color.g, it.color.b,    it.color.a,
                        it.smoothness, it.unlit,   it.transparent};
  // Looking up a new key inserts a null pointer. The slot is a reference, so filling it also fills
  // the map.
  auto& slot = all[key];
  if (slot == nullptr) {
    slot = std::make_shared<sw::Material>();
    slot->color = {it.color.r, it.color.g, it.color.b, it.color.a};
    slot->smoothness = it.smoothness;
    slot->unlit = it.unlit;
    slot->transparent = it.transparent;
  }
  return slot;
}

// Carries the dump's picture settings, camera and light into the scene, then splits the items:
// ordinary ones become objects that stay in the scene, instanced ones are gathered in batches that
// main must queue again for every frame.
void BuildScene(sw::Scene& scene, const sw::FrameDump& d, std::vector<Instanced>& instanced) {
  sw::RenderSettings& look = scene.System<sw::RenderSettings>();
  look.ambientColor = ToColor(d.ambient);
  look.ambientGroundColor = ToColor(d.ambientGround);
  look.ambientIntensity = d.ambientIntensity;
  look.skyColor = ToColor(d.skyColor);
  look.skyHorizonColor = ToColor(d.horizonColor);
  look.fog = d.fog;
  look.fogColor = ToColor(d.fogColor);
  look.fogStart = d.fogStart;
  look.fogEnd = d.fogEnd;
  look.shadowDistance = d.shadowDistance;
  look.shadowMapSize = d.shadowMapSize;
  look.msaaSamples = d.msaa;

  sw::GameObject* cameraObject = scene.CreateGameObject("Main Camera");
  cameraObject->tag = "MainCamera";
  cameraObject->transform().SetPosition(d.cameraPosition);
  // LookAt takes a point, not a direction, so the forward vector is added to the position: from
  // (0, 5, 0) looking along (0, 0, 1) the target is (0, 5, 1).
  cameraObject->transform().LookAt(d.cameraPosition + d.cameraForward, d.cameraUp);
  auto* camera = cameraObject->AddComponent<sw::Camera>();
  camera->fieldOfView = d.verticalFov;
  camera->fovAxis = sw::Camera::FovAxis::Vertical;
  camera->nearClipPlane = d.nearClip;
  camera->farClipPlane = d.farClip;
  camera->clearFlags = d.sky ? sw::Camera::ClearFlags::Sky : sw::Camera::ClearFlags::SolidColor;
  camera->backgroundColor = ToColor(d.background);

  sw::GameObject* lightObject = scene.CreateGameObject("Directional Light");
  const sw::Vec3 dir = glm::normalize(d.lightDirection);
  // The light object isn't moved, so the direction itself serves as the target. Within about 8
  // degrees of the vertical the y axis is nearly parallel to it and can't settle the roll, so z is
  // used as up instead.
  lightObject->transform().LookAt(
      dir, std::abs(dir.y) > 0.99f ? sw::Vec3(0.0f, 0.0f, 1.0f) : sw::Vec3(0.0f, 1.0f, 0.0f));
  auto* light = lightObject->AddComponent<sw::Light>();
  light->color = ToColor(d.lightColor);
  light->intensity = d.lightIntensity;
  light->shadowStrength = d.shadowStrength;
  light->shadows = d.shadows;

  std::map<MaterialKey, std::shared_ptr<sw::Material>> materials;
  for (const sw::FrameDump::Item& it : d.items) {
    if (it.instanced) {
      auto material = MaterialFor(it, materials);
      // Just the last batch is compared, which keeps the dump's order: items with the looks A, A,
      // B, A make three batches, not two.
      if (instanced.empty() || instanced.back().mesh != it.mesh ||
          instanced.back().material != material) {
        instanced.push_back({it.mesh, material, {}});
      }
      instanced.back().models.push_back(it.model);
      continue;
    }
    sw::GameObject* go = scene.CreateGameObject(sw::PrimitiveName(it.mesh));
    SetPose(go->transform(), it.model);
    auto* renderer = go->AddComponent<sw::MeshRenderer>();
    renderer->mesh = it.mesh;
    renderer->sharedMaterial = MaterialFor(it, materials);
    renderer->castShadows = it.castShadows;
    renderer->receiveShadows = it.receiveShadows;
  }
}

// Places a child by its top left corner. Both anchors are the same point, so the size doesn't
// depend on the parent's, and a negative y in position leads downwards.
sw::RectTransform* Element(sw::Scene& scene, sw::GameObject* parent, const char* name,
                           sw::Vec2 anchor, sw::Vec2 position, sw::Vec2 size) {
  sw::GameObject* object = scene.CreateGameObject(name, parent);
  auto* rect = object->AddComponent<sw::RectTransform>();
  rect->anchorMin = anchor;
  rect->anchorMax = anchor;
  rect->pivot = {0.0f, 1.0f};
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return rect;
}

void Label(sw::Scene& scene, sw::GameObject* parent, const char* text, sw::Vec2 position) {
  auto* label = Element(scene, parent, text, {0.0f, 1.0f}, position, {300.0f, 60.0f})
                    ->gameObject()
                    .AddComponent<sw::Text>();
  label->text = text;
  label->fontSize = 40.0f;
  label->alignment = sw::TextAnchor::UpperLeft;
  label->color = {1.0f, 1.0f, 1.0f, 1.0f};
}

// The HUD's load: two rounded panels with a label each and two name labels, at the places the
// other engine's scene puts them (in 540 x 960 pixels, here in the canvas's 1080 x 1920 units).
void BuildUi(sw::Scene& scene) {
  sw::GameObject* root = scene.CreateGameObject("HUD");
  root->AddComponent<sw::RectTransform>();
  root->AddComponent<sw::Canvas>();
  // Two canvas units make one pixel in a 540 x 960 window: the first panel, 328 x 100 units at x =
  // 376, covers 164 x 50 pixels from x = 188.
  const struct {
    const char* text;
    sw::Vec2 position;
    sw::Vec2 size;
  } panels[] = {{"Level 1", {376.0f, -64.0f}, {328.0f, 100.0f}},
                {"0", {740.0f, -64.0f}, {300.0f, 100.0f}}};
  for (const auto& p : panels) {
    sw::RectTransform* rect = Element(scene, root, "Panel", {0.0f, 1.0f}, p.position, p.size);
    auto* image = rect->gameObject().AddComponent<sw::Image>();
    image->sprite = "panel";
    image->color = {0.2f, 0.25f, 0.3f, 0.6f};
    // The label is the panel's child, so its offset counts from the panel's corner: "Level 1"
    // starts at (416, -88) on the canvas.
    Label(scene, &rect->gameObject(), p.text, {40.0f, -24.0f});
  }
  Label(scene, root, "player", {216.0f, -1344.0f});
  Label(scene, root, "Jason", {652.0f, -1256.0f});
}

}  // namespace

// Exits with 2 for a bad command line, with 1 when the dump, the window or the screenshot fails,
// and with 0 otherwise.
int main(int argc, char** argv) {
  // Initialization.
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: bench_snapshot DUMP [--size WxH] [--frames N] [--ui 0|1] "
                 "[--screenshot FILE] [--policy auto|full|software]\n");
    return 2;
  }
  std::string error;
  sw::FrameDump dump;
  if (!sw::FrameDump::Load(options.dump, dump, &error)) {
    std::fprintf(stderr, "bench_snapshot: %s\n", error.c_str());
    return 1;
  }
  auto window = sw::Window::Open(options.width, options.height, "Stackwood snapshot", &error);
  if (window == nullptr) {
    std::fprintf(stderr, "bench_snapshot: %s\n", error.c_str());
    return 1;
  }
  // Without this Present could wait for the display, and a 60 Hz screen would hold the result at
  // about 16.7 ms or more.
  window->SetSwapInterval(0);
  sw::Time::Reset();
  int exitCode = 0;
  {
    // The inner block ends the scene and the batches while the window is still open.
    sw::Scene scene;
    scene.SetRenderEnabled(true);
    sw::Renderer& renderer = scene.System<sw::Renderer>();
    std::vector<Instanced> instanced;
    BuildScene(scene, dump, instanced);
    if (options.ui) {
      BuildUi(scene);
    }
    // Parse let just three names through, so what is left here is auto.
    renderer.SetPolicy(options.policy == "full"       ? sw::RenderPolicy::Full
                       : options.policy == "software" ? sw::RenderPolicy::Software
                                                      : sw::RenderPolicy::Auto);

    // Main loop: warm up, then measure.
    auto start = std::chrono::steady_clock::now();
    double cpuStart = 0.0;
    const long total = options.frames + kWarmUpFrames;
    for (long frame = 0; frame < total; frame++) {
      // Both clocks restart before this frame does any work, so exactly options.frames frames are
      // measured. There is at least one, so this point is always reached.
      if (frame == kWarmUpFrames) {
        start = std::chrono::steady_clock::now();
        cpuStart = CpuSeconds();
      }
      sw::Input::BeginFrame();
      window->PumpEvents();
      // The batches don't change during the loop, so the pointers to their matrices stay valid
      // while RunFrame draws.
      for (const Instanced& batch : instanced) {
        renderer.DrawInstanced(batch.mesh, *batch.material, batch.models.data(),
                               static_cast<int>(batch.models.size()));
      }
      // A fixed step moves the scene on by the same amount each frame, however long the frame
      // really took.
      scene.RunFrame(1.0f / 60.0f);
      window->Present();
    }
    // Both clocks are read before the printing and the screenshot, so neither is part of the
    // figures.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    // 2.73 s over 300 frames print as 9.10 ms. The CPU figure can be the larger one, as threads
    // that run side by side add up. The policy shown is the one the renderer settled on, not the
    // option's text.
    std::printf(
        "snapshot size=%dx%d frames=%ld items=%zu policy=%s msaa=%d ms_per_frame=%.2f "
        "cpu_ms_per_frame=%.2f draw_calls=%d objects=%d\n",
        sw::Screen::width(), sw::Screen::height(), options.frames, dump.items.size(),
        renderer.softwarePolicy() ? "software" : "full",
        renderer.softwarePolicy() ? 1 : scene.System<sw::RenderSettings>().msaaSamples,
        seconds * 1000.0 / options.frames, cpu * 1000.0 / options.frames, renderer.drawCalls(),
        renderer.drawnObjects());

    // A failed capture changes just the exit code; the result line is already out.
    if (!options.screenshot.empty() &&
        !sw::ScreenCapture::CaptureToPNG(options.screenshot, &error)) {
      std::fprintf(stderr, "bench_snapshot: %s\n", error.c_str());
      exitCode = 1;
    }
  }

  // De-initialization.
  return exitCode;
}
