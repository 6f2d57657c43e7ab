#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/fields/data_folder.h"

namespace sw {

// A fresh folder named for the test (and the process, so that suites running at once keep apart),
// removed afterwards; the data folder the test found is the data folder again after it.
class DataFolderTest : public ::testing::Test {
 protected:
  explicit DataFolderTest(std::string prefix) : _prefix(std::move(prefix)) {}

  void SetUp() override {
    previousFolder = DataFolder();
    folder = std::filesystem::temp_directory_path() /
             (_prefix + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    SetDataFolder(previousFolder);
    std::filesystem::remove_all(folder);
  }

  std::string previousFolder;
  std::filesystem::path folder;

 private:
  std::string _prefix;
};

}  // namespace sw
