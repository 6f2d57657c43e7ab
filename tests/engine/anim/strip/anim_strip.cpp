// Renders picture strips of the character clips and the particle effects for a look by eye:
// one PNG per animation state (five moments of it side by side) and per effect (three moments
// side by side).
//
//   SDL_VIDEODRIVER=offscreen anim_strip OUTPUT_FOLDER

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/scene_loader.h"
#include "engine/fx/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "tests/engine/anim/fixture_character.h"

namespace sw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWidth = 1500;
constexpr int kHeight = 420;

// Makes a new material at each call, so recolouring one box leaves the others as they are.
std::shared_ptr<Material> Flat(const Color& color) {
  auto m = std::make_shared<Material>();
  m->color = color;
  return m;
}

// Places an object by its centre: a box 4 high that is to stand on the ground needs y 2.
GameObject* Box(Scene& scene, const char* name, const Vec3& at, const Vec3& size,
                const Color& color, Primitive mesh = Primitive::Box) {
  GameObject* object = scene.CreateGameObject(name);
  object->transform().SetLocalPose(at, Quat(1, 0, 0, 0), size);
  auto* renderer = object->AddComponent<MeshRenderer>();
  renderer->mesh = mesh;
  renderer->sharedMaterial = Flat(color);
  return object;
}

// Ground, light and a camera looking at the row of subjects from the front and a little above.
void Stage(Scene& scene, const Vec3& cameraAt, const Vec3& lookAt, float fov) {
  scene.System<Renderer>();
  // Centred at -0.05 and 0.1 thick, so its top is at y 0, where the figures' soles rest.
  Box(scene, "Ground", {0, -0.05f, 0}, {60, 0.1f, 30}, {0.55f, 0.78f, 0.42f, 1});
  GameObject* sun = scene.CreateGameObject("Sun");
  sun->transform().SetEulerAngles({50, 150, 0});
  sun->AddComponent<Light>();
  GameObject* eye = scene.CreateGameObject("Camera");
  eye->tag = "MainCamera";
  auto* camera = eye->AddComponent<Camera>();
  camera->fieldOfView = fov;
  camera->clearFlags = Camera::ClearFlags::SolidColor;
  camera->backgroundColor = {0.62f, 0.8f, 0.95f, 1};
  // The position comes first because LookAt works out the direction from where the camera stands.
  eye->transform().SetPosition(cameraAt);
  eye->transform().LookAt(lookAt);
}

// Draws the scene as already posed and saves it. The subjects were advanced by hand with Step, so
// the frame runs at time scale 0 to keep them at their chosen moments. The scale is global and
// goes back to 1 before the save, so a failed save does not leave time stopped. The picture is
// saved before Present, as a back buffer's contents can't be relied on after the swap.
bool Shot(Window& window, Scene& scene, const std::string& path) {
  Time::SetTimeScale(0.0f);
  scene.RunFrame(kFrame);
  Time::SetTimeScale(1.0f);
  std::string error;
  if (!window.SavePNG(path, &error)) {
    std::fprintf(stderr, "anim_strip: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  window.Present();
  std::printf("%s\n", path.c_str());
  return true;
}

// The label names the picture and the state names what is played. They differ for Cut, which is
// shown both standing and running and would otherwise write one file twice.
struct StateShot {
  const char* label;
  const char* state;
  float seconds;  // the span the five moments cover
  float speed;
};

// Loads the controller once and shares it among the animators. The first load or save that fails
// ends the run of strips.
bool AnimationStrips(Window& window, const std::string& folder) {
  const StateShot shots[] = {{"Idle", "Idle", 1.6f, 0.0f},   {"Run", "Run", 0.4f, 1.0f},
                             {"Cut", "Cut", 0.4f, 0.0f},     {"CutRunning", "Cut", 0.4f, 1.0f},
                             {"Fall", "Fall", 1.3f, 0.0f},   {"Climb", "Climb", 0.48f, 1.0f},
                             {"Shoot", "Shoot", 0.8f, 0.0f}, {"Death", "Death", 1.0f, 0.0f}};
  std::string error;
  auto controller = AnimatorController::Load("anim/character.controller.json", &error);
  if (!controller) {
    std::fprintf(stderr, "anim_strip: %s\n", error.c_str());
    return false;
  }
  for (const StateShot& shot : shots) {
    // A new scene for each strip keeps the previous strip's figures out of the picture.
    Scene scene;
    Stage(scene, {0, 1.9f, 7.5f}, {0, 0.85f, 0}, 27.0f);
    // Figures face +z, towards the camera, so climbers are turned by 180 degrees to face the wall
    // behind them.
    const bool climbing = std::string(shot.state) == "Climb";
    if (climbing) {
      Box(scene, "Wall", {0, 2, -0.5f}, {12, 4, 0.1f}, {0.6f, 0.42f, 0.25f, 1});
    }
    for (int k = 0; k < 5; ++k) {
      // NOTE: the view is mirrored: +x is on the left as the camera looks back along -z.
      const float x = (2 - k) * 1.9f;
      testing_rig::FixtureCharacter character(scene, {0.88f, 0.25f, 0.22f, 1}, {x, 0, 0});
      character.root->transform().SetEulerAngles({0, climbing ? 180.0f : -60.0f, 0});
      const bool archer = std::string(shot.state) == "Shoot";
      // The figure comes with both tools in hand; the archer keeps the bow and the others keep the
      // axe.
      character.axe->SetActive(!archer);
      character.bow->SetActive(archer);
      auto* animator = character.root->AddComponent<Animator>();
      animator->SetController(controller);
      animator->SetFloat("Speed", shot.speed);
      // Three ways into a state: Fall goes through its trigger, Idle and Run are left to the
      // controller and the Speed set above, and the rest are played by name.
      if (std::string(shot.state) == "Fall") {
        animator->SetTrigger("Fall");
      } else if (std::string(shot.state) != "Idle" && std::string(shot.state) != "Run") {
        animator->Play(shot.state);
      }
      // The moments lie at quarters of the span, cut down to whole frames. The extra step lets the
      // animator pose even the first figure. Climb with 0.48 s gives 1, 8, 15, 22 and 29 steps.
      const int steps = static_cast<int>(shot.seconds * k / 4.0f / kFrame) + 1;
      for (int i = 0; i < steps; ++i) {
        animator->Step(kFrame);
      }
    }
    if (!Shot(window, scene, folder + "/anim_" + shot.label + ".png")) {
      return false;
    }
  }
  return true;
}

// The name does more than label the picture: EffectStrips compares it to pick the framing and the
// props, so a renamed entry would lose them without an error.
struct EffectShot {
  const char* name;
  const char* file;
  // One moment for each of the three plays, in seconds from the start.
  float times[3];
};

bool EffectStrips(Window& window, const std::string& folder) {
  const EffectShot shots[] = {
      {"wood_chips", "fx/wood_chips.fx.json", {0.06f, 0.2f, 0.45f}},
      {"tower_burst", "fx/tower_burst.fx.json", {0.1f, 0.35f, 0.8f}},
      {"confetti", "fx/confetti.fx.json", {0.3f, 1.0f, 2.2f}},
      {"multiplier_glow", "fx/multiplier_glow.fx.json", {0.1f, 0.3f, 0.55f}},
      {"emoji_cry", "fx/emoji_cry.fx.json", {0.4f, 1.2f, 2.2f}},
  };
  for (const EffectShot& shot : shots) {
    const std::string name = shot.name;
    std::string error;
    auto effect = ParticleEffect::Load(shot.file, &error);
    if (!effect) {
      std::fprintf(stderr, "anim_strip: %s\n", error.c_str());
      return false;
    }
    Scene scene;
    // These two get twice the spacing and a camera more than twice as far back, to leave room for
    // their height and spread.
    const bool tall = name == "confetti" || name == "tower_burst";
    const float spacing = tall ? 9.0f : 4.5f;
    Stage(scene, {0, tall ? 5.0f : 2.6f, tall ? 22.0f : 9.5f}, {0, tall ? 4.5f : 1.2f, 0},
          tall ? 32.0f : 30.0f);
    // Three plays of the effect side by side, each stopped at a later moment.
    for (int k = 0; k < 3; ++k) {
      // With the normal spacing the plays stand at x 4.5, 0 and -4.5, the earliest on the left.
      const float x = (1 - k) * spacing;  // mirrored view: +x is on the left
      GameObject* origin = scene.CreateGameObject("Effect");
      origin->transform().SetPosition({x, 0, 0});
      if (name == "wood_chips") {
        Box(scene, "Trunk", {x, 0.9f, -0.6f}, {0.7f, 1.8f, 0.7f}, {0.5f, 0.32f, 0.18f, 1},
            Primitive::Cylinder);
        // The cutter stands beside the trunk and the turn of -90 degrees makes it face -x, towards
        // the trunk. It has no animator and keeps the pose it was built in.
        testing_rig::FixtureCharacter cutter(scene, {0.2f, 0.5f, 0.9f, 1}, {x + 0.9f, 0, -0.4f});
        cutter.root->transform().SetEulerAngles({0, -90, 0});
        // The trunk's front is at about z -0.25, so the chips start just outside the bark.
        origin->transform().SetPosition({x, 0, -0.2f});
      } else if (name == "tower_burst") {
        Box(scene, "Tower", {x, 2, 0}, {2.2f, 4, 2.2f}, {0.85f, 0.3f, 0.25f, 1});
      } else if (name == "multiplier_glow") {
        testing_rig::FixtureCharacter carrier(scene, {0.2f, 0.5f, 0.9f, 1}, {x, 0, 0});
        carrier.root->transform().SetEulerAngles({0, -40, 0});
        // The carrier stands on the effect's own spot, and the effect becomes its child.
        origin->SetParent(carrier.root, true);
      } else if (name == "emoji_cry") {
        origin->transform().SetPosition({x, 1.0f, 0});
      }
      auto* system = origin->AddComponent<ParticleSystem>();
      system->SetEffect(effect);
      system->Play();
      // The half frame rounds to the nearest whole step and keeps small float errors from adding
      // one: 0.1 s gives 6 steps, and 0.06 s gives 4.
      for (float now = 0.0f; now + kFrame * 0.5f < shot.times[k]; now += kFrame) {
        system->Step(kFrame);
      }
    }
    if (!Shot(window, scene, folder + "/fx_" + name + ".png")) {
      return false;
    }
  }
  return true;
}

// The clips from the match camera's height and angle, to judge them at the size a phone shows
// them: idle, running, wound up, striking, knocked down, dead, left to right.
bool GameView(Window& window, const std::string& folder) {
  std::string error;
  auto controller = AnimatorController::Load("anim/character.controller.json", &error);
  Scene scene;
  scene.System<Renderer>();
  // The ground is moved to z 8 with the figures and spans z -12 to 28, so it also reaches under
  // the camera.
  Box(scene, "Ground", {0, -0.05f, 8}, {60, 0.1f, 40}, {0.55f, 0.78f, 0.42f, 1});
  GameObject* sun = scene.CreateGameObject("Sun");
  sun->transform().SetEulerAngles({50, 150, 0});
  sun->AddComponent<Light>();
  GameObject* eye = scene.CreateGameObject("Camera");
  eye->tag = "MainCamera";
  eye->AddComponent<Camera>();
  // Pitched down from 15.5 high, the view's centre meets the ground about 17 ahead, near z 7.5,
  // close to the row at z 8.
  eye->transform().SetPositionAndRotation({0, 15.5f, -9.5f}, math::Euler(42.357f, 0, 0));
  struct Pose {
    const char* state;
    float speed;
    float seconds;
  };
  // The two Cut entries differ only in time: 0.12 s catches the wind-up and 0.2 s the strike.
  const Pose poses[] = {{"Idle", 0, 0.5f}, {"Run", 1, 0.3f},  {"Cut", 0, 0.12f},
                        {"Cut", 0, 0.2f},  {"Fall", 0, 0.5f}, {"Death", 0, 1.2f}};
  for (int k = 0; k < 6; ++k) {
    // This camera looks along +z, so the view is not mirrored as in the strips: x grows from -5.5
    // to 5.5, left to right. The figures are not turned and show their backs.
    testing_rig::FixtureCharacter c(scene, {0.88f, 0.25f, 0.22f, 1}, {(k - 2.5f) * 2.2f, 0, 8});
    auto* animator = c.root->AddComponent<Animator>();
    animator->SetController(controller);
    animator->SetFloat("Speed", poses[k].speed);
    if (std::string(poses[k].state) == "Fall") {
      animator->SetTrigger("Fall");
    } else if (std::string(poses[k].state) != "Idle" && std::string(poses[k].state) != "Run") {
      animator->Play(poses[k].state);
    }
    // Steps until the time is reached or just passed: 0.12 s takes 8 steps, about 0.133 s.
    for (float t = 0.0f; t < poses[k].seconds; t += kFrame) {
      animator->Step(kFrame);
    }
  }
  return Shot(window, scene, folder + "/anim_game_view.png");
}

// Returns 2 for wrong usage, 1 when the window, a load or a save fails, and 0 when the pictures
// are written.
int Main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: anim_strip OUTPUT_FOLDER\n");
    return 2;
  }
  // Has to come before the strips, which load their controller and effects by paths relative to
  // this folder.
  SetDataFolder(SW_DATA_DIR);
  std::string error;
  auto window = Window::Open(kWidth, kHeight, "anim strip", &error);
  if (!window) {
    std::fprintf(stderr, "anim_strip: %s\n", error.c_str());
    return 1;
  }
  // Takes the size from the opened window, not from the constants that were asked for.
  Screen::SetSize(window->width(), window->height());
  // The groups run in this order and a failure skips those after it; pictures already saved stay
  // on disk.
  return AnimationStrips(*window, argv[1]) && GameView(*window, argv[1]) &&
                 EffectStrips(*window, argv[1])
             ? 0
             : 1;
}

}  // namespace
}  // namespace sw

int main(int argc, char** argv) {
  return sw::Main(argc, argv);
}
