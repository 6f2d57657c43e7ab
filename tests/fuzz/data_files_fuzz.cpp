// libFuzzer target for every other kind of file the game reads: animation controllers, clips,
// particle effects, material tables, the settings file and input scripts. Any bytes must give a
// clean result or one message, never a crash, a hang, a leak or a sanitizer report. The kind is
// chosen by SW_FUZZ_KIND (controller, clip, effect, materials, settings, input). Built by
// run_fuzz.sh with clang; not part of the normal test build.
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/material_file.h"
#include "engine/fields/data_folder.h"
#include "engine/fields/json_parser.h"
#include "engine/fx/particle_effect.h"
#include "engine/fx/particle_system.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/prefs/prefs.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Kind { Controller, Clip, Effect, Materials, Settings, Input };
Kind theKind = Kind::Controller;
std::string settingsFolder;

// A rejected file gives one line that names it.
void CheckMessage(bool ok, const std::string& error) {
  if (!ok && (error.empty() || error.find('\n') != std::string::npos)) {
    __builtin_trap();
  }
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sw::Log::SetSink([](sw::Log::Level, std::string_view) {});
  sw::SetDataFolder(SW_FUZZ_DATA_DIR);
  std::string error;
  sw::MaterialFile::EnsureLoaded(&error);
  // The game's own declarations of what it stores.
  sw::Prefs::ExpectInt("savedLevelNum", 1, 2147483647);
  sw::Prefs::ExpectInt("curLevelNum", 0, 2147483647);
  sw::Prefs::ExpectInt("coinNum", 0, 2147483647);
  sw::Prefs::ExpectString("player");
  const char* kind = std::getenv("SW_FUZZ_KIND");
  const std::string name = kind != nullptr ? kind : "controller";
  theKind = name == "clip"        ? Kind::Clip
            : name == "effect"    ? Kind::Effect
            : name == "materials" ? Kind::Materials
            : name == "settings"  ? Kind::Settings
            : name == "input"     ? Kind::Input
                                  : Kind::Controller;
  settingsFolder = std::filesystem::temp_directory_path().string() + "/stackwood-fuzz-settings-" +
                   std::to_string(static_cast<long>(getpid()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  nlohmann::json document;
  switch (theKind) {
    case Kind::Controller: {
      // Clip paths resolve beneath the data folder's anim folder, so that real clips load.
      bool ok = sw::JsonParser::Parse(text, "fuzz.controller.json", document, &error);
      if (ok) {
        sw::AnimatorController controller;
        ok = controller.Read(document, sw::DataFolder() + "/anim", "fuzz.controller.json", &error);
        if (ok) {
          std::vector<float> values(controller.parameters().size(), 0.5f);
          for (size_t i = 0; i < controller.states().size(); ++i) {
            (void)controller.StateLength(static_cast<int>(i), values);
          }
        }
      }
      CheckMessage(ok, error);
      break;
    }
    case Kind::Clip: {
      bool ok = sw::JsonParser::Parse(text, "fuzz.clip.json", document, &error);
      if (ok) {
        sw::AnimationClip clip;
        ok = clip.Read(document, "fuzz.clip.json", &error);
        if (ok) {
          for (size_t i = 0; i < clip.tracks().size(); ++i) {
            for (float t : {-1.0f, 0.0f, 0.37f, 1.0f, 1.0e4f}) {
              (void)clip.Sample(static_cast<int>(i), clip.ClipTime(t));
            }
          }
        }
      }
      CheckMessage(ok, error);
      break;
    }
    case Kind::Effect: {
      bool ok = sw::JsonParser::Parse(text, "fuzz.fx.json", document, &error);
      if (ok) {
        auto effect = std::make_shared<sw::ParticleEffect>();
        ok = effect->Read(document, "fuzz.fx.json", &error);
        if (ok) {
          // What was read must also play: a few frames of it.
          sw::Scene scene;
          scene.SetRenderEnabled(false);
          auto object = std::make_unique<sw::GameObject>(scene, "Effect");
          auto* system = object->AddComponent<sw::ParticleSystem>();
          system->playOnAwake = false;
          std::vector<std::unique_ptr<sw::GameObject>> roots;
          roots.push_back(std::move(object));
          scene.AttachAll(roots);
          system->SetEffect(effect);
          system->Play();
          for (int frame = 0; frame < 3; ++frame) {
            scene.RunFrame(0.25f);
          }
        }
      }
      CheckMessage(ok, error);
      break;
    }
    case Kind::Materials: {
      std::vector<std::shared_ptr<sw::Material>> materials;
      bool ok = sw::JsonParser::Parse(text, "fuzz.json", document, &error) &&
                sw::MaterialFile::Read(document, "fuzz.json", materials, &error);
      CheckMessage(ok, error);
      break;
    }
    case Kind::Settings: {
      // Any settings file: the store opens, keeps a damaged file aside unchanged, and writes.
      namespace fs = std::filesystem;
      std::error_code ec;
      fs::remove_all(settingsFolder, ec);
      fs::create_directories(settingsFolder, ec);
      std::ofstream(settingsFolder + "/settings.json", std::ios::binary) << text;
      if (!sw::Prefs::Open(settingsFolder, &error)) {
        __builtin_trap();
      }
      if (!sw::Prefs::keptAsidePath().empty() && ReadAll(sw::Prefs::keptAsidePath()) != text) {
        __builtin_trap();
      }
      (void)sw::Prefs::GetInt("savedLevelNum", 1);
      (void)sw::Prefs::GetString("player", "player");
      sw::Prefs::SetInt("coinNum", 7);
      sw::Prefs::Close();
      if (sw::Prefs::Open(settingsFolder, &error) && sw::Prefs::GetInt("coinNum", 0) != 7) {
        __builtin_trap();  // a write that returned is on disk
      }
      sw::Prefs::Close();
      break;
    }
    case Kind::Input: {
      sw::InputScript script;
      const bool ok = script.LoadText(text, "fuzz.input", &error);
      CheckMessage(ok, error);
      if (ok) {
        sw::Input::Reset();
        sw::Input::BeginFrame();
        script.FeedUpTo(1.0e300);
        sw::Input::Reset();
      }
      break;
    }
  }
  return 0;
}
