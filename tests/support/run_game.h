#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "game/game_app.h"

namespace sw {

// Runs the game itself in this process with `args` after the program's name, as its command line
// would; what it wrote to stderr goes to `err`. Returns its exit code.
inline int RunGameInProcess(const std::vector<std::string>& args, std::string& err) {
  std::vector<const char*> argv = {"stackwood"};
  for (const std::string& a : args) {
    argv.push_back(a.c_str());
  }
  testing::internal::CaptureStderr();
  const int code = RunApp(static_cast<int>(argv.size()), argv.data(), GameAppHooks());
  err = testing::internal::GetCapturedStderr();
  return code;
}

}  // namespace sw
