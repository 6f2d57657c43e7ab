#include "engine/prefs/prefs.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/fields/field_codec.h"
#include "engine/fields/json_parser.h"
#include "engine/fields/regular_file.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace sw {
namespace {

constexpr const char* kFileName = "settings.json";
constexpr const char* kTempPrefix = "settings.json.tmp";

struct Expectation {
  bool isInt = true;
  int min = 0;
  int max = 0;
};

std::map<std::string, Expectation>& Expectations() {
  static std::map<std::string, Expectation> expectations;
  return expectations;
}

struct Store {
  std::map<std::string, Prefs::Value> values;
  std::string folder;
  std::string path;
  std::string keptAside;
  // A damaged file that could not be moved aside is not written over.
  bool keepFile = false;
  unsigned long writes = 0;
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

// What is wrong with a stored value, or empty when it is usable.
std::string CheckValue(const std::string& key, const nlohmann::json& value) {
  const auto expected = Expectations().find(key);
  const std::string shown = "under \"" + key + "\": ";
  if (expected != Expectations().end() && !expected->second.isInt) {
    return value.is_string() ? "" : shown + "expected a text, found " + DescribeJson(value);
  }
  if (value.is_string()) {
    return expected == Expectations().end()
               ? ""
               : shown + "expected a whole number, found " + DescribeJson(value);
  }
  const int min = expected != Expectations().end() ? expected->second.min : INT32_MIN;
  const int max = expected != Expectations().end() ? expected->second.max : INT32_MAX;
  const std::string range =
      "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // Unsigned first: 2^64 - 1 is not -1.
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    return v <= static_cast<uint64_t>(std::max(max, 0)) && static_cast<int64_t>(v) >= min
               ? ""
               : shown + range + ", found " + DescribeJson(value);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<int64_t>();
    return v >= min && v <= max ? "" : shown + range + ", found " + DescribeJson(value);
  }
  return shown + (expected != Expectations().end() ? range : "expected a whole number or a text") +
         ", found " + DescribeJson(value);
}

// Reads the file into `out`, dropping damaged values; false when it cannot be used at all.
// `damaged` gets one line per dropped value.
bool ReadFile(const std::string& path, std::map<std::string, Prefs::Value>& out, std::string& why,
              std::vector<std::string>& damaged) {
  std::string text;
  if (!ReadRegularFile(path, Prefs::kMaxFileBytes, text, why)) {
    return false;
  }
  nlohmann::json j;
  std::string error;
  if (!JsonParser::Parse(text, path, j, &error)) {
    // "<path>: at line 3, column 7: ..." without the path, which the warning names already.
    why = "cannot be read: " + error.substr(std::min(error.size(), path.size() + 2));
    return false;
  }
  if (!j.is_object()) {
    why = "is not a JSON object";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    const std::string problem = CheckValue(key, value);
    if (!problem.empty()) {
      damaged.push_back(problem);
    } else if (value.is_string()) {
      out[key] = value.get<std::string>();
    } else {
      out[key] = static_cast<int>(value.get<int64_t>());
    }
  }
  return true;
}

// Temporary files of runs that are gone: "settings.json.tmp" of older versions and
// "settings.json.tmp.<pid>.<n>" whose process no longer runs. Links are removed, never followed.
void RemoveStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kTempPrefix, 0) != 0) {
      continue;
    }
    bool stale = name == kTempPrefix;
    if (!stale && name.size() > std::strlen(kTempPrefix) + 1 &&
        name[std::strlen(kTempPrefix)] == '.') {
      const char* digits = name.c_str() + std::strlen(kTempPrefix) + 1;
      char* end = nullptr;
      errno = 0;
      const long pid = std::strtol(digits, &end, 10);
      const bool wellFormed = errno == 0 && end != digits && *end == '.' && pid > 0;
      stale = wellFormed && pid != static_cast<long>(::getpid()) &&
              ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    std::error_code typeError;
    if (stale && !entry.is_directory(typeError)) {
      ::unlink(entry.path().c_str());
    }
  }
}

}  // namespace

void Prefs::ExpectInt(const std::string& key, int min, int max) {
  Expectations()[key] = Expectation{true, min, max};
}

void Prefs::ExpectString(const std::string& key) {
  Expectations()[key] = Expectation{false, 0, 0};
}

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
  s.path = folder + "/" + kFileName;
  RemoveStaleTemporaries(folder);
  struct stat info {};
  if (::lstat(s.path.c_str(), &info) != 0) {
    return true;
  }
  std::string why;
  std::vector<std::string> damaged;
  const bool readable = ReadFile(s.path, s.values, why, damaged);
  if (readable && damaged.empty()) {
    return true;
  }
  if (!readable) {
    s.values.clear();
  }
  for (const std::string& value : damaged) {
    Log::Warning("the settings file '" + s.path + "' holds a damaged value " + value +
                 "; the default is used instead");
  }
  // Keep the damaged file for whoever wants to look at it; never overwrite an earlier one.
  const std::string base = s.path + ".damaged-" + std::to_string(std::time(nullptr));
  std::string aside = base;
  for (int n = 1; ::lstat(aside.c_str(), &info) == 0; ++n) {
    aside = base + "-" + std::to_string(n);
  }
  const std::string what = readable ? "has damaged values" : why;
  if (::rename(s.path.c_str(), aside.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    s.keepFile = true;
    Log::Warning("the settings file '" + s.path + "' " + what +
                 "; it could not be kept aside as '" + aside + "' (" + reason +
                 "), so it stays as it is and is not written over; the game starts with " +
                 (readable ? "the usable values and defaults" : "default settings") +
                 " and keeps changes in memory only");
    return true;
  }
  s.keptAside = aside;
  Log::Warning("the settings file '" + s.path + "' " + what + "; it was kept as '" + aside +
               "' and the game starts with " +
               (readable ? "its usable values and defaults for the rest" : "default settings"));
  if (readable) {
    // The usable values are written back at once, so that the next run finds them.
    Save();
  }
  return true;
}

void Prefs::Close() {
  S() = Store{};
}

void Prefs::Flush() {
  // Every write is on disk when its call returns: nothing is left to wait for.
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
  if (s.path.empty() || s.keepFile) {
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
  // A name of this run's own, made exclusively: a second instance on the same folder, or a link
  // left where a temporary file would go, is never written through.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = s.folder + "/" + kTempPrefix + "." + std::to_string(::getpid()) + "." +
           std::to_string(++s.writes);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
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
