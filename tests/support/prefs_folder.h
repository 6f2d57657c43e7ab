#pragma once

// What the settings store's tests share: a folder of the test's own with what the log said
// meanwhile, and a writer process killed in the middle of its writes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"

namespace sw {

// A fresh folder named for the test (and the process, so that suites running at once keep apart),
// removed afterwards; the log's lines are kept in `log` while the test runs.
class PrefsFolderTest : public ::testing::Test {
 protected:
  explicit PrefsFolderTest(std::string prefix) : _prefix(std::move(prefix)) {}

  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             (_prefix + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    _previousSink =
        Log::SetSink([this](Log::Level, std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    Log::SetSink(_previousSink);
    Trace::Close();
    Prefs::Close();
    std::filesystem::remove_all(folder);
  }
  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path settings() const { return folder / "settings.json"; }

  std::filesystem::path folder;
  std::vector<std::string> log;

 private:
  std::string _prefix;
  Log::Sink _previousSink;
};

// Runs `writes` in a child process, which reports each completed write's number with `report`,
// and kills the child without warning once it has reported `until`. Returns the last number it
// reported before it died, and whether it died of the kill (not of an exit of its own).
struct KilledWriter {
  int lastReported = 0;
  bool killed = false;
};
inline KilledWriter KillWhileWriting(
    const std::function<void(const std::function<void(int)>& report)>& writes, int until) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    writes([&pipeFds](int i) {
      if (::write(pipeFds[1], &i, sizeof i) != sizeof i) {
        ::_exit(4);
      }
    });
    ::_exit(3);  // a child that stops writing failed to open its store
  }
  ::close(pipeFds[1]);
  int last = 0;
  int value = 0;
  while (last < until && ::read(pipeFds[0], &value, sizeof value) == sizeof value) {
    last = value;
  }
  ::kill(child, SIGKILL);
  while (::read(pipeFds[0], &value, sizeof value) == sizeof value) {
    last = value;
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {last, WIFSIGNALED(status)};
}

}  // namespace sw
