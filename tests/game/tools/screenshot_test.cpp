/*
 * Drives the Screenshot component with simulated key presses and checks what it leaves behind: the
 * time scale, the log lines and the files under a temporary data folder. One test needs a real
 * window and renderer and is skipped where none can be opened; the other scene tests cover presses
 * that save nothing. The last two tests call the static naming functions directly, without a
 * scene.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "game/tools/screenshot.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

// 8-4-4-4-12 lowercase hexadecimal digits, of version 4 and the standard variant.
bool IsGuid(const std::string& text) {
  // 32 digits and 4 dashes make 36. Checking this first also keeps the fixed indexes below within
  // the string.
  if (text.size() != 36) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    // Fails both ways: a dash missing at index 8, 13, 18 or 23, and a dash anywhere else.
    if (dash != (c == '-') || (!dash && !(std::isdigit(c) || (c >= 'a' && c <= 'f')))) {
      return false;
    }
  }
  // Index 14 opens the third group (8 + 1 + 4 + 1) and holds the version; index 19 opens the
  // fourth and holds the variant.
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

// The one window of the test program, kept open to the end (closing it would unload the GL
// driver, whose own allocations would then show up as leaks).
sw::Window* TestWindow(std::string& error) {
  // Opened on the first call only, so a later call returns the same pointer, null included, and
  // does not touch its error argument.
  static sw::Window* window = sw::Window::Open(540, 960, "screenshot", &error).release();
  return window;
}

// A scene with the screenshot tool, a fresh data folder and the log kept.
class ScreenshotTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The process id and test name keep runs that happen at the same time out of each other's
    // folders.
    folder =
        fs::temp_directory_path() / ("stackwood_screenshot_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    sw::Application::SetPersistentDataPath(folder.string());
    sw::Screen::SetSize(540, 960);
    _previousSink =
        sw::Log::SetSink([this](sw::Log::Level, std::string_view line) { log.emplace_back(line); });
    scene->CreateGameObject("Tools")->AddComponent<Screenshot>();
  }
  void TearDown() override {
    // The sink points into this fixture, so it must not outlive it.
    sw::Log::SetSink(_previousSink);
    SceneTest::TearDown();
    sw::Time::Reset();
    fs::remove_all(folder);
  }

  void PressP() {
    sw::Input::BeginFrame();
    sw::Input::KeyDown("P");
    scene->RunFrame(1.0f / 60.0f);
  }
  std::vector<fs::path> Files(const fs::path& in) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(in)) {
      files.push_back(entry.path());
    }
    return files;
  }

  fs::path folder;
  std::vector<std::string> log;

 private:
  sw::Log::Sink _previousSink;
};

TEST_F(ScreenshotTest, EachPressFreezesTheGameAndSavesAPngIntoTheFolderOfItsSize) {
  std::string error;
  if (TestWindow(error) == nullptr) {
    GTEST_SKIP() << "no GL here: " << error;
  }
  scene->SetRenderEnabled(true);
  scene->System<sw::Renderer>();
  RunFrames(2);

  PressP();
  EXPECT_EQ(sw::Time::timeScale(), 0.0f);
  // These frames run with the time scale at 0, so the second press shows that the tool still
  // answers while the game is frozen.
  RunFrames(3);
  PressP();
  EXPECT_EQ(sw::Time::timeScale(), 0.0f);

  const fs::path sizeFolder = folder / "Stackwood_Screenshot" / "540x960";
  const std::vector<fs::path> files = Files(sizeFolder);
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(log.size(), 2u);
  std::set<std::string> names;
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    const std::string prefix = "***截图成功:";
    const std::string& line = log[press];
    ASSERT_THAT(line, StartsWith(prefix));
    // The name lies between the prefix and the first separator; find counts from the start of the
    // line, so the prefix length is taken off.
    const std::string name = line.substr(prefix.size(), line.find("  |") - prefix.size());
    EXPECT_EQ(line, prefix + name + "  |***存放路径" + sizeFolder.string() + "  |***该尺寸数量" +
                        std::to_string(press + 1));
    // "540x960_" is 8 characters, the GUID 36 and ".png" 4, which makes 48.
    ASSERT_EQ(name.size(), 8 + 36 + 4) << name;
    EXPECT_THAT(name, StartsWith("540x960_"));
    EXPECT_TRUE(IsGuid(name.substr(8, 36))) << name;
    EXPECT_TRUE(name.ends_with(".png")) << name;
    names.insert(name);

    // Binary mode matters because the signature contains line-end bytes that a text stream may
    // translate. A file that cannot be read leaves the zeros in place and fails the comparison.
    std::ifstream png(sizeFolder / name, std::ios::binary);
    std::string signature(8, '\0');
    png.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
  }
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(ScreenshotTest, WithNothingRenderedThePressSaysNoCaptureWasTaken) {
  PressP();
  EXPECT_EQ(sw::Time::timeScale(), 0.0f);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], StartsWith("screenshot: no capture"));
  // Listing a folder that does not exist throws, so this also shows that the press made the size
  // folder before it gave up.
  EXPECT_TRUE(Files(folder / "Stackwood_Screenshot" / "540x960").empty());
}

TEST_F(ScreenshotTest, TypingAPIntoATextFieldCapturesNothing) {
  sw::Input::SetTextInputActive(true);
  PressP();
  // Switched off right after the press, since this input state is not held by the fixture.
  sw::Input::SetTextInputActive(false);
  EXPECT_EQ(sw::Time::timeScale(), 1.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(fs::exists(folder / "Stackwood_Screenshot"));
}

TEST_F(ScreenshotTest, AFolderThatCannotBeMadeStopsThePressWithItsError) {
  // An ordinary file takes the folder's name, so no size folder can be made beneath it. The
  // temporary stream closes at the end of the statement, before the press.
  std::ofstream(folder / "Stackwood_Screenshot") << "a file in the way";
  PressP();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("cannot make the folder"));
  EXPECT_THAT(log[0], HasSubstr("Stackwood_Screenshot/540x960"));
}

TEST(ScreenshotNamesTest, TheFolderReplacesTheDataPathsAssetsFolder) {
  // A path without a closing "/Assets" comes back unchanged, with no screenshot or size folder
  // added, as the second case shows.
  const struct {
    const char* dataPath;
    const char* folder;
  } cases[] = {
      {"/data/stackwood/Assets", "/data/stackwood/Stackwood_Screenshot/540x960"},
      {"/data/stackwood", "/data/stackwood"},
      // Only the data path's own "/Assets": the data folder may lie under another.
      {"/home/Assets/stackwood/Assets", "/home/Assets/stackwood/Stackwood_Screenshot/540x960"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Screenshot::FolderFor(c.dataPath, "Stackwood", 540, 960), c.folder) << c.dataPath;
  }
}

TEST(ScreenshotNamesTest, GuidsAreRandomVersion4InTheirStandardForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string guid = Screenshot::NewGuid();
    EXPECT_TRUE(IsGuid(guid)) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
