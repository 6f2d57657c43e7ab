#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/app/app.h"
#include "engine/audio/audio_device.h"
#include "game/game_app.h"

namespace {

namespace fs = std::filesystem;

// The whole game in a window (SDL's offscreen driver), its sound going to SDL's disk driver,
// which writes every sample the device receives to a file.
class SoundOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("stackwood-sound-off-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    savedDriver = driver != nullptr ? driver : "";
    sw::AudioDevice::Close();
    // A fallback to the dummy driver earlier in the process is kept in a hint.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
  }
  void TearDown() override {
    sw::AudioDevice::Close();
    ::setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIOFILE");
    fs::remove_all(folder);
  }

  // The bytes that reached the device in a run of `frames` frames with the switch stored as
  // `soundOn`.
  std::vector<char> Heard(int soundOn, int frames) {
    const fs::path out = folder / ("out" + std::to_string(soundOn) + ".raw");
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::ofstream(folder / "data" / "settings.json") << "{\"SoundOn\": " << soundOn << "}\n";
    const std::string data = (folder / "data").string();
    const std::string count = std::to_string(frames);
    const char* argv[] = {"stackwood",   "--size",     "108x192",   "--frames",
                          count.c_str(), "--data-dir", data.c_str()};
    EXPECT_EQ(sw::RunApp(7, argv, GameAppHooks()), 0);
    sw::AudioDevice::Close();
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder;
  std::string savedDriver;
};

TEST_F(SoundOffTest, WithSoundOffNoSampleReachesTheDeviceFromTheFirstFrameOn) {
  const std::vector<char> off = Heard(0, 12);
  ASSERT_FALSE(off.empty()) << "the disk driver wrote nothing";
  size_t loud = 0;
  for (char b : off) {
    loud += b != 0 ? 1 : 0;
  }
  EXPECT_EQ(loud, 0u) << "of " << off.size() << " bytes";

  // The same run with sound on is heard: the file does record what plays.
  const std::vector<char> on = Heard(1, 12);
  size_t heard = 0;
  for (char b : on) {
    heard += b != 0 ? 1 : 0;
  }
  EXPECT_GT(heard, 0u);
}

}  // namespace
