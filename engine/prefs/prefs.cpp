#include "engine/prefs/prefs.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sw {
namespace {

struct Store {
  std::map<std::string, Prefs::Value> values;
  std::string folder;
  std::string path;
  std::string keptAside;
};

Store& S() {
  static Store store;
  return store;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads the file into `out`; false when it exists but cannot be used.
bool ReadFile(const std::string& path, std::map<std::string, Prefs::Value>& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be opened";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    why = "is not a JSON object";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    if (value.is_number_integer()) {
      const auto v = value.get<int64_t>();
      if (v < INT32_MIN || v > INT32_MAX) {
        why = "holds an integer out of range under \"" + key + "\"";
        return false;
      }
      out[key] = static_cast<int>(v);
    } else if (value.is_string()) {
      out[key] = value.get<std::string>();
    } else {
      why = "holds a value that is neither an integer nor a string under \"" + key + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string Prefs::DefaultFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/stackwood";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/share/stackwood";
}

bool Prefs::Open(const std::string& folder, std::string* error) {
  Store& s = S();
  s = Store{};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error != nullptr) {
      *error = "cannot make the data folder '" + folder + "': " + ec.message();
    }
    return false;
  }
  s.folder = folder;
  s.path = folder + "/settings.json";
  if (!std::filesystem::exists(s.path, ec)) {
    return true;
  }
  std::string why;
  if (!ReadFile(s.path, s.values, why)) {
    s.values.clear();
    // Keep the damaged file for whoever wants to look at it; never overwrite an earlier one.
    const std::string base = s.path + ".damaged-" + std::to_string(std::time(nullptr));
    std::string aside = base;
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
      aside = base + "-" + std::to_string(n);
    }
    std::filesystem::rename(s.path, aside, ec);
    s.keptAside = ec ? std::string() : aside;
    Log::Warning("the settings file '" + s.path + "' " + why + "; it was kept as '" + aside +
                 "' and the game starts with default settings");
  }
  return true;
}

void Prefs::Close() {
  S() = Store{};
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
  const auto& values = S().values;
  auto it = values.find(key);
  if (it == values.end() || !std::holds_alternative<int>(it->second)) {
    return defaultValue;
  }
  return std::get<int>(it->second);
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
  const auto& values = S().values;
  auto it = values.find(key);
  if (it == values.end() || !std::holds_alternative<std::string>(it->second)) {
    return defaultValue;
  }
  return std::get<std::string>(it->second);
}

bool Prefs::HasKey(const std::string& key) {
  return S().values.count(key) != 0;
}

void Prefs::SetInt(const std::string& key, int value) {
  S().values[key] = value;
  Save();
  Trace::Event("setting", {{"key", key}, {"value", value}});
}

void Prefs::SetString(const std::string& key, const std::string& value) {
  S().values[key] = value;
  Save();
  Trace::Event("setting", {{"key", key}, {"value", value}});
}

void Prefs::DeleteKey(const std::string& key) {
  if (S().values.erase(key) != 0) {
    Save();
  }
}

const std::string& Prefs::filePath() {
  return S().path;
}
const std::string& Prefs::keptAsidePath() {
  return S().keptAside;
}

void Prefs::Save() {
  Store& s = S();
  if (s.path.empty()) {
    return;
  }
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, value] : s.values) {
    if (std::holds_alternative<int>(value)) {
      j[key] = std::get<int>(value);
    } else {
      j[key] = std::get<std::string>(value);
    }
  }
  const std::string text = j.dump(2) + "\n";
  const std::string temp = s.path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("cannot write the settings file '" + temp + "': " + std::strerror(errno));
    return;
  }
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), s.path.c_str()) != 0) {
    Log::Error("cannot save the settings file '" + s.path + "': " + std::strerror(errno));
    ::unlink(temp.c_str());
    return;
  }
  // The rename itself is durable only once the folder is flushed.
  const int dir = ::open(s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace sw
