#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_script.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

class InputScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("stackwood-input-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    Input::Reset();
    fs::remove_all(folder);
  }

  fs::path folder;
};

// Only a regular file of a bounded size is read: a FIFO would hang the game, a device would
// grow it without end, a folder would pass for an empty script.
TEST_F(InputScriptFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_directories(folder / "dir");
  { std::ofstream big(folder / "big.jsonl"); }
  fs::resize_file(folder / "big.jsonl", InputScript::kMaxFileBytes + 1);
  for (const fs::path& path : std::vector<fs::path>{folder / "fifo", "/dev/zero", folder / "dir",
                                                    folder / "big.jsonl", folder / "missing"}) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.LoadFile(path.string(), &error)) << path;
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  std::ofstream(folder / "good.jsonl") << "{\"t\": 0, \"key\": \"P\"}\n";
  InputScript script;
  std::string error;
  EXPECT_TRUE(script.LoadFile((folder / "good.jsonl").string(), &error)) << error;
}

TEST(InputScriptText, ASyntaxErrorNamesItsLineAndColumn) {
  InputScript script;
  std::string error;
  EXPECT_FALSE(script.LoadText("{\"t\": 0, \"key\": \"P\"}\n{\"t\": 1, \"key\" \"P\"}\n",
                               "in.jsonl", &error));
  // The column of the last character read: the end of the string that came without a colon.
  EXPECT_EQ(error.rfind("in.jsonl:2:18: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(InputScriptText, EveryKeyTheGameReactsToCanBePressedAndReleased) {
  for (const char* key : {"Return", "KP Enter", "Escape", "P", "F11", "Backspace", "Left", "Right",
                          "Up", "Down", "A", "D", "W", "S", "AC Back"}) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.LoadText(std::string("{\"t\": 0, \"key\": \"") + key +
                                    "\"}\n{\"t\": 1, \"key\": \"" + key +
                                    "\", \"release\": true}\n",
                                "in.jsonl", &error))
        << key << ": " << error;
    Input::Reset();
    Input::BeginFrame();
    script.FeedUpTo(0.5);
    EXPECT_TRUE(Input::GetKeyDown(key)) << key;
    EXPECT_TRUE(Input::GetKey(key)) << key;
    Input::BeginFrame();
    script.FeedUpTo(1.5);
    EXPECT_FALSE(Input::GetKey(key)) << key << " is released";
  }
  Input::Reset();
  // A name the game never reacts to would do nothing at all: it is refused with the list.
  InputScript script;
  std::string error;
  EXPECT_FALSE(script.LoadText("{\"t\": 0, \"key\": \"Enter\"}\n", "in.jsonl", &error));
  EXPECT_EQ(error.rfind("in.jsonl:1: ", 0), 0u) << error;
  EXPECT_NE(error.find("\"Return\""), std::string::npos) << error;
  EXPECT_FALSE(script.LoadText("{\"t\": 0, \"key\": \"P\", \"release\": 1}\n", "in.jsonl", &error));
}

}  // namespace
}  // namespace sw
