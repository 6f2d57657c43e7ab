// libFuzzer target for the scene-data loader: any bytes, read as a scene file, a template file or
// a material file, must give a clean result or one message, never a crash, a leak or a sanitizer
// report. Built by run_fuzz.sh with clang; not part of the normal test build.
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "engine/data/material_file.h"
#include "engine/data/scene_loader.h"
#include "engine/fields/json_parser.h"
#include "tests/engine/data/data_probe.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sw::test::RegisterDataProbe();
  sw::Log::SetSink([](sw::Log::Level, std::string_view) {});
  // Template paths in the inputs resolve against the fuzz data folder (the game's data with the
  // loader's test fixtures), so that instances and template references get exercised.
  sw::SetDataFolder(SW_FUZZ_DATA_DIR);
  std::string error;
  sw::MaterialFile::EnsureLoaded(&error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks what the rest is read as.
  const uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  if (mode % 8 == 7) {
    nlohmann::json document;
    std::vector<std::shared_ptr<sw::Material>> materials;
    if (sw::JsonParser::Parse(text, "fuzz.json", document, &error)) {
      sw::MaterialFile::Read(document, "fuzz.json", materials, &error);
    }
    return 0;
  }
  sw::Scene scene;
  scene.SetRenderEnabled(false);
  if (mode % 8 == 5) {
    // As a template file: loaded into the store, then copied twice and run.
    static const std::string path =
        "templates/fuzz_input_" + std::to_string(static_cast<long>(getpid())) + ".json";
    std::ofstream(sw::DataFolder() + "/" + path, std::ios::binary | std::ios::trunc) << text;
    if (sw::GameObject* root = sw::LoadTemplate(scene, path, &error)) {
      scene.Instantiate(*root);
      scene.Instantiate(*root);
      scene.RunFrame(1.0f / 60.0f);
    }
    return 0;
  }
  const bool loaded = sw::LoadSceneFromText(scene, text, "fuzz.json", &error);
  // A rejected file gives one line and builds nothing.
  if (!loaded &&
      (error.empty() || error.find('\n') != std::string::npos || !scene.roots().empty())) {
    __builtin_trap();
  }
  if (loaded && mode % 8 == 6) {
    // What was built must also run: one frame of the engine's own components.
    scene.RunFrame(1.0f / 60.0f);
  }
  return 0;
}
