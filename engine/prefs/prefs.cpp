#include "engine/prefs/prefs.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/fields/field_codec.h"
#include "engine/fields/json_parser.h"
#include "engine/fields/regular_file.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>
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

// Filled once by the game's declarations, before any store opens; read only afterwards.
std::map<std::string, Expectation>& Expectations() {
  static std::map<std::string, Expectation> expectations;
  return expectations;
}

bool WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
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

void SyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The length of the well-formed UTF-8 sequence at `i`, or 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) {
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    low = b == 0xE0 ? 0xA0 : 0x80;
    high = b == 0xED ? 0x9F : 0xBF;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    low = b == 0xF0 ? 0x90 : 0x80;
    high = b == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
    return 0;
  }
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
      return 0;
    }
  }
  return length;
}

// Each byte that is not UTF-8 becomes `replacement`; false when there was none.
bool ReplaceInvalidUtf8(std::string& text, const std::string& replacement) {
  std::string out;
  bool replaced = false;
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0) {
      if (!replaced) {
        out.assign(text, 0, i);
        replaced = true;
      }
      out += replacement;
      ++i;
      continue;
    }
    if (replaced) {
      out.append(text, i, length);
    }
    i += length;
  }
  if (replaced) {
    text = std::move(out);
  }
  return replaced;
}

// A byte that is not UTF-8 makes the whole text unreadable to a JSON reader. Inside a string it
// becomes an escaped NUL, which no stored text holds, so that only the value that carries it is
// found damaged; outside a string (or after a lone backslash) the text stays unreadable.
void MarkInvalidUtf8(std::string& text) {
  std::string out;
  bool inString = false;
  bool escaped = false;
  bool marked = false;
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0 && inString && !escaped) {
      if (!marked) {
        out.assign(text, 0, i);
        marked = true;
      }
      out += "\\u0000";
      ++i;
      continue;
    }
    const char c = text[i];
    if (escaped) {
      escaped = false;
    } else if (inString && c == '\\') {
      escaped = true;
    } else if (c == '"') {
      inString = !inString;
    }
    if (marked) {
      out.append(text, i, std::max<size_t>(length, 1));
    }
    i += std::max<size_t>(length, 1);
  }
  if (marked) {
    text = std::move(out);
  }
}

// What is wrong with a stored value, or empty when it is usable.
std::string CheckValue(const std::string& key, const nlohmann::json& value) {
  const auto expected = Expectations().find(key);
  const std::string shown = "under \"" + key + "\": ";
  if (value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos) {
    return shown + "the text holds bytes that are not UTF-8";
  }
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
  MarkInvalidUtf8(text);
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
    if (key.find('\0') != std::string::npos) {
      damaged.push_back("under a name that holds bytes that are not UTF-8");
      continue;
    }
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

void AppendNumber(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Writes `text` as the whole settings file: a temporary file of this run's own, flushed, renamed
// over `path`, and the folder flushed. Returns what went wrong, empty when the file is on disk.
// `writes` numbers the temporary files; `temp` is the caller's room for the temporary's name
// (a writer that keeps it allocates nothing on a write that succeeds).
std::string WriteSettingsFile(const std::string& folder, const std::string& path,
                              const std::string& text, unsigned long& writes, std::string& temp) {
  // A name of this run's own, made exclusively: a link left where a temporary file would go is
  // never written through.
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp.assign(folder);
    temp += '/';
    temp += kTempPrefix;
    temp += '.';
    AppendNumber(temp, ::getpid());
    temp += '.';
    AppendNumber(temp, static_cast<long long>(++writes));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    return "cannot write the settings file '" + temp + "': " + std::strerror(errno);
  }
  const bool written = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(written ? errno : writeErrno);
    ::unlink(temp.c_str());
    return "cannot save the settings file '" + path + "': " + reason;
  }
  // The rename itself is durable only once the folder is flushed.
  SyncFolder(folder);
  return "";
}

struct StaleTemporary {
  std::string path;
  std::filesystem::file_time_type modified;
};

// Temporary files of runs that are gone: "settings.json.tmp" of older versions and
// "settings.json.tmp.<pid>.<n>" whose process no longer runs. Links are removed, never followed.
// When there is no settings file, the newest complete one is the last write that was flushed but
// not yet renamed: it is put in place rather than deleted.
void RemoveStaleTemporaries(const std::string& folder, const std::string& path) {
  std::error_code ec;
  std::vector<StaleTemporary> stale;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kTempPrefix, 0) != 0) {
      continue;
    }
    bool isStale = name == kTempPrefix;
    if (!isStale && name.size() > std::strlen(kTempPrefix) + 1 &&
        name[std::strlen(kTempPrefix)] == '.') {
      const char* digits = name.c_str() + std::strlen(kTempPrefix) + 1;
      char* end = nullptr;
      errno = 0;
      const long pid = std::strtol(digits, &end, 10);
      const bool wellFormed = errno == 0 && end != digits && *end == '.' && pid > 0;
      isStale = wellFormed && pid != static_cast<long>(::getpid()) &&
                ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    std::error_code typeError;
    if (isStale && !entry.is_directory(typeError)) {
      std::error_code timeError;
      stale.push_back({entry.path().string(), entry.last_write_time(timeError)});
    }
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
    std::sort(stale.begin(), stale.end(), [](const StaleTemporary& a, const StaleTemporary& b) {
      return a.modified > b.modified;
    });
    for (auto it = stale.begin(); it != stale.end(); ++it) {
      std::map<std::string, Prefs::Value> values;
      std::string why;
      std::vector<std::string> damaged;
      struct stat temp {};
      if (::lstat(it->path.c_str(), &temp) == 0 && S_ISREG(temp.st_mode) &&
          ReadFile(it->path, values, why, damaged) &&
          ::rename(it->path.c_str(), path.c_str()) == 0) {
        SyncFolder(folder);
        Log::Warning("there was no settings file '" + path + "'; the last complete write, '" +
                     it->path + "', was put in its place");
        stale.erase(it);
        break;
      }
    }
  }
  for (const StaleTemporary& temp : stale) {
    ::unlink(temp.path.c_str());
  }
}

// Keeps the file at `path` under `aside` as well, never over an earlier file. A second name for
// the same file, so that `path` is never missing; where the file system has no such links, a
// copy. Returns 0 when it is kept, else the error number, with `reason` told.
int KeepAside(const std::string& path, const std::string& aside, std::string& reason) {
  if (::link(path.c_str(), aside.c_str()) == 0) {
    return 0;
  }
  if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS) {
    reason = std::strerror(errno);
    return errno;
  }
  std::string text;
  std::string why;
  if (!ReadRegularFile(path, Prefs::kMaxFileBytes, text, why)) {
    reason = "it cannot be copied: it " + why;
    return EIO;
  }
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = std::strerror(errno);
    return errno;
  }
  const bool written = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(aside.c_str());
    reason = std::strerror(writeErrno);
    return writeErrno != 0 ? writeErrno : EIO;
  }
  return 0;
}

// What another holder of the lock wrote into it: its process id, or nothing.
std::string LockHolder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) {
    return "";
  }
  text[n] = '\0';
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 ? " (process " + std::to_string(pid) + ")" : "";
}

// Whether the JSON writer puts `text` between its quotes exactly as it is: printable ASCII
// without a quote or a backslash.
bool IsPlainText(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; });
}

// The settings file's text in `out`: a JSON object indented by two spaces, keys in order, and a
// line end. Keys and values of plain text are written straight into `out`, which then allocates
// nothing once it has room; anything else goes through the JSON library, which escapes it.
void Serialize(const std::map<std::string, Prefs::Value>& values, std::string& out) {
  const bool plain = std::all_of(values.begin(), values.end(), [](const auto& entry) {
    const auto* text = std::get_if<std::string>(&entry.second);
    return IsPlainText(entry.first) && (text == nullptr || IsPlainText(*text));
  });
  if (!plain) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, value] : values) {
      if (std::holds_alternative<int>(value)) {
        j[key] = std::get<int>(value);
      } else {
        j[key] = std::get<std::string>(value);
      }
    }
    out = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return;
  }
  out.clear();
  if (values.empty()) {
    out += "{}\n";
    return;
  }
  out += "{\n";
  bool first = true;
  for (const auto& [key, value] : values) {
    out += first ? "  \"" : ",\n  \"";
    first = false;
    out += key;
    out += "\": ";
    if (const int* number = std::get_if<int>(&value)) {
      AppendNumber(out, *number);
    } else {
      out += '"';
      out += std::get<std::string>(value);
      out += '"';
    }
  }
  out += "\n}\n";
}

}  // namespace

struct PrefsStore::Impl {
  explicit Impl(Writes w) : writes(w) {
    // Room for a settings file and a temporary's name, so that saving allocates nothing.
    for (std::string* room : {&submitText, &pendingText, &writingText}) {
      room->reserve(kTextRoom);
    }
    writerTemp.reserve(kTextRoom);
    // Entries for keys written for the first time (a fresh install's first win), made with the
    // store and handed out as new keys come, so that a new key allocates nothing either.
    spareKeys.reserve(kSpareKeys);
    std::map<std::string, Value> made;
    for (size_t i = 0; i < kSpareKeys; ++i) {
      std::string key;
      key.reserve(kKeyRoom);
      key.assign(1, static_cast<char>('a' + i));
      made.emplace(std::move(key), Value{});
    }
    while (!made.empty()) {
      spareKeys.push_back(made.extract(made.begin()));
    }
  }

  static constexpr size_t kTextRoom = 4096;
  static constexpr size_t kSpareKeys = 8;
  static constexpr size_t kKeyRoom = 48;

  Writes writes;
  std::map<std::string, Value> values;
  std::vector<std::map<std::string, Value>::node_type> spareKeys;
  std::string folder;
  std::string path;
  std::string keptAside;
  // A damaged file that could not be kept aside is not written over.
  bool keepFile = false;
  // Changes not yet handed to the writer.
  bool dirty = false;
  int lockFd = -1;

  // The writer: the newest complete file waiting to be written, and how far it has got. Only
  // these fields and `tempWrites` are shared with the writer thread, under `mutex`.
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable progress;
  std::string pendingText;
  // The frame's side makes the next text in `submitText` and swaps it with `pendingText`; the
  // writer swaps that with `writingText`: the three keep their room.
  std::string submitText;
  std::string writingText;
  std::string writerTemp;  // the writer's room for a temporary file's name
  uint64_t submitted = 0;
  uint64_t written = 0;
  bool stopping = false;
  std::vector<std::string> failures;
  unsigned long tempWrites = 0;
  unsigned long filesWritten = 0;
  std::thread thread;

  bool persistent() const { return !path.empty() && !keepFile; }

  // Reads the file, or recovers what it can of a damaged one.
  void Load();
  // Keeps one value (a string made valid UTF-8 first); Changed then has it written.
  void Put(const std::string& key, Value stored);
  void Changed();

  void Report(const std::string& error) {
    Log::Error(error);
    Trace::Event("save_failed", {{"file", path}, {"error", error}});
  }

  void WriteNow() {
    std::string text;
    Serialize(values, text);
    std::string temp;
    const std::string error = WriteSettingsFile(folder, path, text, tempWrites, temp);
    if (!error.empty()) {
      Report(error);
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    ++filesWritten;
  }

  void RunWriter() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || written < submitted; });
      if (written == submitted) {
        return;
      }
      // Later changes may replace the text meanwhile; each text is a whole file, so writing
      // the newest one is enough.
      const uint64_t generation = submitted;
      writingText.swap(pendingText);
      pendingText.clear();
      unsigned long writesSoFar = tempWrites;
      lock.unlock();
      const std::string error =
          WriteSettingsFile(folder, path, writingText, writesSoFar, writerTemp);
      lock.lock();
      tempWrites = writesSoFar;
      written = generation;
      if (!error.empty()) {
        failures.push_back(error);
      } else {
        ++filesWritten;
      }
      progress.notify_all();
    }
  }

  void Submit() {
    if (!dirty) {
      return;
    }
    dirty = false;
    if (!persistent()) {
      return;
    }
    Serialize(values, submitText);
    {
      const std::lock_guard<std::mutex> lock(mutex);
      pendingText.swap(submitText);
      ++submitted;
    }
    wake.notify_one();
  }

  void ReportFailures() {
    std::vector<std::string> reported;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      reported.swap(failures);
    }
    for (const std::string& error : reported) {
      Report(error);
    }
  }
};

PrefsStore::PrefsStore(Writes writes) : _impl(std::make_unique<Impl>(writes)) {}

PrefsStore::~PrefsStore() {
  Close();
}

bool PrefsStore::Open(const std::string& folder, std::string* error) {
  Close();
  Impl& s = *_impl;
  const auto fail = [&](const std::string& message) {
    if (error != nullptr) {
      *error = message;
    }
    Close();
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return fail("cannot make the data folder '" + folder + "': " + ec.message());
  }
  // One process owns a data folder at a time: two runs on one file would each write their own
  // progress over the other's.
  const std::string lockPath = folder + "/" + Prefs::kLockFileName;
  s.lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (s.lockFd < 0) {
    return fail("cannot use the data folder '" + folder +
                "': cannot open its lock file: " + std::strerror(errno));
  }
  if (::flock(s.lockFd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    const std::string reason = std::strerror(errno);
    return fail(busy ? "the data folder '" + folder + "' is in use by another Stackwood" +
                           LockHolder(s.lockFd) + "; only one can play on it at a time"
                     : "cannot lock the data folder '" + folder + "': " + reason);
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(s.lockFd, 0) == 0) {
    WriteAll(s.lockFd, pid.data(), pid.size());
  }

  s.folder = folder;
  s.path = folder + "/" + kFileName;
  Prefs::Installed() = this;
  RemoveStaleTemporaries(folder, s.path);
  s.Load();
  if (s.writes == Writes::kInBackground) {
    s.thread = std::thread([&s] { s.RunWriter(); });
  }
  return true;
}

void PrefsStore::Impl::Load() {
  Impl& s = *this;
  struct stat info {};
  if (::lstat(s.path.c_str(), &info) != 0) {
    return;
  }
  std::string why;
  std::vector<std::string> damaged;
  const bool readable = ReadFile(s.path, s.values, why, damaged);
  if (readable && damaged.empty()) {
    return;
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
  std::string reason;
  int kept = 0;
  for (int n = 1; (kept = KeepAside(s.path, aside, reason)) == EEXIST; ++n) {
    aside = base + "-" + std::to_string(n);
  }
  const std::string what = readable ? "has damaged values" : why;
  if (kept != 0) {
    s.keepFile = true;
    Log::Warning("the settings file '" + s.path + "' " + what +
                 "; it could not be kept aside as '" + aside + "' (" + reason +
                 "), so it stays as it is and is not written over; the game starts with " +
                 (readable ? "the usable values and defaults" : "default settings") +
                 " and keeps changes in memory only");
    return;
  }
  SyncFolder(s.folder);
  s.keptAside = aside;
  Log::Warning("the settings file '" + s.path + "' " + what + "; it was kept as '" + aside +
               "' and the game starts with " +
               (readable ? "its usable values and defaults for the rest" : "default settings"));
  // The usable values replace the damaged file in one rename, so that there is a complete
  // settings file at every moment and the next run finds them.
  s.WriteNow();
}

void PrefsStore::Close() {
  Impl& s = *_impl;
  if (s.thread.joinable()) {
    s.Submit();
    {
      const std::lock_guard<std::mutex> lock(s.mutex);
      s.stopping = true;
    }
    s.wake.notify_one();
    s.thread.join();
    s.ReportFailures();
  }
  if (s.lockFd >= 0) {
    ::close(s.lockFd);
  }
  if (Prefs::Installed() == this) {
    Prefs::Installed() = nullptr;
  }
  const Writes writes = s.writes;
  _impl = std::make_unique<Impl>(writes);
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
  const auto it = _impl->values.find(key);
  if (it == _impl->values.end() || !std::holds_alternative<int>(it->second)) {
    return defaultValue;
  }
  return std::get<int>(it->second);
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) const {
  const auto it = _impl->values.find(key);
  if (it == _impl->values.end() || !std::holds_alternative<std::string>(it->second)) {
    return defaultValue;
  }
  return std::get<std::string>(it->second);
}

bool PrefsStore::HasKey(const std::string& key) const {
  return _impl->values.count(key) != 0;
}

void PrefsStore::Impl::Put(const std::string& key, Value stored) {
  // Bytes that are not UTF-8 could not be written as JSON: each becomes U+FFFD.
  if (auto* text = std::get_if<std::string>(&stored)) {
    ReplaceInvalidUtf8(*text, "\xEF\xBF\xBD");
  }
  auto found = values.find(key);
  if (found == values.end()) {
    if (!spareKeys.empty() && key.size() <= spareKeys.back().key().capacity()) {
      auto entry = std::move(spareKeys.back());
      spareKeys.pop_back();
      entry.key().assign(key);
      found = values.insert(std::move(entry)).position;
    } else {
      found = values.emplace(key, Value{}).first;
    }
  }
  Value& slot = found->second;
  slot = std::move(stored);
  if (Trace::enabled()) {
    if (const auto* text = std::get_if<std::string>(&slot)) {
      Trace::Event("setting", {{"key", key}, {"value", *text}});
    } else {
      Trace::Event("setting", {{"key", key}, {"value", std::get<int>(slot)}});
    }
  }
}

void PrefsStore::Impl::Changed() {
  dirty = true;
  if (writes == Writes::kAtOnce) {
    dirty = false;
    if (persistent()) {
      WriteNow();
    }
  }
}

void PrefsStore::Set(const std::vector<std::pair<std::string, Value>>& values) {
  for (const auto& [key, value] : values) {
    _impl->Put(key, value);
  }
  _impl->Changed();
}

void PrefsStore::Set(const std::string& key, Value value) {
  _impl->Put(key, std::move(value));
  _impl->Changed();
}

void PrefsStore::SetInts(std::initializer_list<std::pair<std::string, int>> values) {
  for (const auto& [key, value] : values) {
    _impl->Put(key, value);
  }
  _impl->Changed();
}

void PrefsStore::DeleteKey(const std::string& key) {
  Impl& s = *_impl;
  if (s.values.erase(key) == 0) {
    return;
  }
  s.dirty = true;
  if (s.writes == Writes::kAtOnce) {
    s.dirty = false;
    if (s.persistent()) {
      s.WriteNow();
    }
  }
}

void PrefsStore::EndFrame() {
  Impl& s = *_impl;
  if (!s.thread.joinable()) {
    return;
  }
  s.ReportFailures();
  s.Submit();
}

void PrefsStore::Flush() {
  Impl& s = *_impl;
  if (!s.thread.joinable()) {
    return;
  }
  s.Submit();
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.progress.wait(lock, [&] { return s.written == s.submitted; });
  }
  s.ReportFailures();
}

unsigned long PrefsStore::filesWritten() const {
  const std::lock_guard<std::mutex> lock(_impl->mutex);
  return _impl->filesWritten;
}

const std::string& PrefsStore::filePath() const {
  return _impl->path;
}

const std::string& PrefsStore::keptAsidePath() const {
  return _impl->keptAside;
}

PrefsStore*& Prefs::Installed() {
  static PrefsStore* installed = nullptr;
  return installed;
}

PrefsStore& Prefs::Current() {
  // Tools and tests that open no store of their own use this one, which writes at once.
  static PrefsStore fallback(PrefsStore::Writes::kAtOnce);
  PrefsStore* installed = Installed();
  return installed != nullptr ? *installed : fallback;
}

bool Prefs::Open(const std::string& folder, std::string* error) {
  if (Installed() != nullptr) {
    Installed()->Close();
  }
  return Current().Open(folder, error);
}

void Prefs::ExpectInt(const std::string& key, int min, int max) {
  Expectations()[key] = Expectation{true, min, max};
}

void Prefs::ExpectString(const std::string& key) {
  Expectations()[key] = Expectation{false, 0, 0};
}

void Prefs::Close() {
  Current().Close();
}

std::string Prefs::DefaultFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/stackwood";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/share/stackwood";
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
  return Current().GetInt(key, defaultValue);
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Current().GetString(key, defaultValue);
}

bool Prefs::HasKey(const std::string& key) {
  return Current().HasKey(key);
}

void Prefs::SetInt(const std::string& key, int value) {
  Current().Set(key, value);
}

void Prefs::SetString(const std::string& key, const std::string& value) {
  Current().Set(key, value);
}

void Prefs::SetInts(std::initializer_list<std::pair<std::string, int>> values) {
  // One call, so that the store writes once for all of them.
  Current().SetInts(values);
}

void Prefs::DeleteKey(const std::string& key) {
  Current().DeleteKey(key);
}

void Prefs::Flush() {
  Current().Flush();
}

unsigned long Prefs::filesWritten() {
  return Current().filesWritten();
}

const std::string& Prefs::filePath() {
  return Current().filePath();
}

const std::string& Prefs::keptAsidePath() {
  return Current().keptAsidePath();
}

}  // namespace sw
