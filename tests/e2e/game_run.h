#pragma once

// Runs the shipped game as a separate process, headless, and reads back only what it leaves
// behind: the trace and the settings file.

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

// A fresh folder per test, for the data folder, the trace and input scripts.
class Folder {
 public:
  explicit Folder(const std::string& name)
      : _path(fs::temp_directory_path() /
              ("stackwood-e2e-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(_path);
    fs::create_directories(_path);
  }
  ~Folder() { fs::remove_all(_path); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string operator/(const std::string& name) const { return (_path / name).string(); }

 private:
  fs::path _path;
};

// A running game. The game is killed if it outlives `limit` (a stuck run fails, never hangs).
class GameProcess {
 public:
  explicit GameProcess(const std::vector<std::string>& args) {
    // A cross build runs the game through its emulator, named first.
    const std::string launcher = SW_GAME_LAUNCHER;
    std::vector<std::string> all;
    if (!launcher.empty()) {
      all.push_back(launcher);
    }
    all.push_back(SW_GAME_EXE);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&_pid, all[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      _pid = -1;
    }
  }
  ~GameProcess() {
    if (_pid > 0 && !_done) {
      ::kill(_pid, SIGKILL);
      Wait();
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool started() const { return _pid > 0; }
  bool finished() {
    if (_done) {
      return true;
    }
    int status = 0;
    if (::waitpid(_pid, &status, WNOHANG) == _pid) {
      Finish(status);
    }
    return _done;
  }
  // The exit code, or -signal when a signal ended it.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(150)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!finished()) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(_pid, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return _code;
  }
  void Kill() { ::kill(_pid, SIGKILL); }
  // Asks the game to end as a desktop session does: it finishes its frame, saves and exits.
  void Terminate() { ::kill(_pid, SIGTERM); }

 private:
  void Finish(int status) {
    _done = true;
    _code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  pid_t _pid = -1;
  bool _done = false;
  int _code = -1;
};

inline int RunGame(const std::vector<std::string>& args) {
  GameProcess game(args);
  return game.started() ? game.Wait() : -1;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The trace, one event a line. A last line cut short by a kill is left out.
inline std::vector<nlohmann::json> ReadTrace(const std::string& path) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(ReadText(path));
  std::string line;
  while (std::getline(lines, line)) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded()) {
      events.push_back(std::move(j));
    }
  }
  return events;
}

inline std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& trace,
                                          const std::string& name) {
  std::vector<nlohmann::json> out;
  for (const auto& e : trace) {
    if (e.value("event", "") == name) {
      out.push_back(e);
    }
  }
  return out;
}

inline nlohmann::json ReadSettings(const std::string& dataDir) {
  nlohmann::json j = nlohmann::json::parse(ReadText(dataDir + "/settings.json"), nullptr, false);
  return j.is_discarded() ? nlohmann::json::object() : j;
}

// What the settings file should hold after a run: the last value the trace shows for each key.
inline nlohmann::json SettingsFromTrace(const std::vector<nlohmann::json>& trace,
                                        nlohmann::json start = nlohmann::json::object()) {
  for (const auto& e : Events(trace, "setting")) {
    start[e["key"].get<std::string>()] = e["value"];
  }
  return start;
}

// How many of the trace's setting events the settings file holds: the largest count whose values
// (the last value for each key) are exactly the file's, or -1 when the file is no state the run
// went through (a torn or mixed write).
inline int SettingsHeld(const std::vector<nlohmann::json>& trace, const nlohmann::json& file) {
  const auto settings = Events(trace, "setting");
  nlohmann::json state = nlohmann::json::object();
  int held = state == file ? 0 : -1;
  for (size_t i = 0; i < settings.size(); ++i) {
    state[settings[i]["key"].get<std::string>()] = settings[i]["value"];
    if (state == file) {
      held = static_cast<int>(i) + 1;
    }
  }
  return held;
}

}  // namespace e2e
