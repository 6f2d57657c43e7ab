#include "game/tools/screenshot.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/input/input.h"
#include "engine/render/screen_capture.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<Screenshot>("Screenshot");
  return true;
}();

}  // namespace

void Screenshot::Update() {
  // NOTE: P is also a letter of the player's name: while a text field takes typing, the key
  // types and captures nothing (else typing "Pat" would freeze the game).
  if (!sw::Input::GetKeyDown("P") || sw::Input::textInputActive()) {
    return;
  }
  // NOTE: a headless run draws nothing: the key says so and the game plays on, rather than
  // stopping its clock for a capture that cannot be made.
  if (sw::Application::isHeadless()) {
    sw::Log::Info("screenshot: a --headless run draws nothing to capture");
    return;
  }
  Capture();
}

void Screenshot::Capture() {
  sw::Time::SetTimeScale(0.0f);

  const std::string size =
      std::to_string(sw::Screen::width()) + "x" + std::to_string(sw::Screen::height());
  const std::string folder = FolderFor(sw::Application::dataPath(), sw::Application::productName(),
                                       sw::Screen::width(), sw::Screen::height());
  const std::string name = size + "_" + NewGuid() + ".png";

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    sw::Log::Error("screenshot: cannot make the folder " + folder + ": " + error.message());
    return;
  }
  int count = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file()) {
      ++count;
    }
  }
  if (error) {
    sw::Log::Error("screenshot: cannot list the folder " + folder + ": " + error.message());
    return;
  }

  // NOTE: a capture that failed says so, rather than reporting a file that is not there.
  std::string captureError;
  if (!sw::ScreenCapture::CaptureToPNG(folder + "/" + name, &captureError)) {
    sw::Log::Error("screenshot: no capture: " + captureError);
    return;
  }
  sw::Trace::Event("screenshot", {{"file", folder + "/" + name}, {"count", count + 1}});
  sw::Log::Info("***截图成功:" + name + "  |***存放路径" + folder + "  |***该尺寸数量" +
                std::to_string(count + 1));
}

std::string Screenshot::FolderFor(std::string_view dataPath, std::string_view productName,
                                  int width, int height) {
  // NOTE: only the last "/Assets", the one the data path ends with, is replaced: a data folder
  // that itself lies under an "Assets" folder must not send captures elsewhere.
  constexpr std::string_view kAssets = "/Assets";
  std::string folder(dataPath);
  const size_t at = folder.rfind(kAssets);
  if (at == std::string::npos) {
    return folder;
  }
  folder.replace(at, kAssets.size(),
                 "/" + std::string(productName) + "_Screenshot/" + std::to_string(width) + "x" +
                     std::to_string(height));
  return folder;
}

std::string Screenshot::NewGuid() {
  // NOTE: not the game's seeded generator: a seeded run would repeat its names and overwrite
  // the captures of the run before, and drawing from it would change the game's own draws.
  std::random_device device;
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const uint32_t word = device();
    for (size_t k = 0; k < 4; ++k) {
      bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string guid;
  guid.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      guid += '-';
    }
    guid += kHex[bytes[i] >> 4];
    guid += kHex[bytes[i] & 0x0F];
  }
  return guid;
}
