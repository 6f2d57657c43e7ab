#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sw {

class PrefsStore;

// The persistent settings store: integers and strings under string keys, in one JSON file.
// A write goes to a temporary file, which is flushed and renamed over the old one, and the folder
// flushed, so a crash or a kill never leaves a half-written file: the file on disk is always the
// last complete write. A file that cannot be read is kept aside under a new name, logged, and
// play goes on with defaults; a damaged value is dropped and the others stay.
//
// Prefs reads and writes the store that is open: the run's own PrefsStore while RunApp plays,
// whose writes leave the frame for a background writer; otherwise a store that writes each change
// before the call returns (tools and tests), which Prefs::Open opens.
class Prefs {
 public:
  using Value = std::variant<int, std::string>;

  // Opens the store in `folder` (made if missing), reading `settings.json` there. Without a
  // call to Open the store lives in memory only. Fails when another process holds the folder.
  static bool Open(const std::string& folder, std::string* error);
  // Declares what a key holds, before Open: a stored value of another kind or out of the range
  // is damaged: it is logged and dropped, the file is kept aside as it was, and the other values
  // stay.
  static void ExpectInt(const std::string& key, int min, int max);
  static void ExpectString(const std::string& key);
  static void Close();

  static int GetInt(const std::string& key, int defaultValue = 0);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static void SetInt(const std::string& key, int value);
  static void SetString(const std::string& key, const std::string& value);
  // Values that change together are committed together: one write holds all of them or, when a
  // kill comes first, none.
  static void SetInts(std::initializer_list<std::pair<std::string, int>> values);
  static void DeleteKey(const std::string& key);
  // Returns once every change made so far is on disk (or its write has failed and been told).
  static void Flush();

  // How many times the whole file has been written since Open.
  static unsigned long filesWritten();
  // The file behind the store, empty when it lives in memory.
  static const std::string& filePath();
  // Where a damaged file was kept at the last Open, if it was.
  static const std::string& keptAsidePath();

  // The folder to use when no --data-dir is given: $XDG_DATA_HOME/stackwood, else
  // ~/.local/share/stackwood.
  static std::string DefaultFolder();

  // The largest settings file read; a bigger one is damaged.
  static constexpr size_t kMaxFileBytes = 1u << 20;
  // The file in the data folder that one process at a time holds a lock on.
  static constexpr const char* kLockFileName = "stackwood.lock";

 private:
  friend class PrefsStore;
  static PrefsStore& Current();
  static PrefsStore*& Installed();
};

// One open settings store: its values, the lock on its data folder and, when it writes in the
// background, the writer thread. While open it is the store that Prefs reads and writes.
class PrefsStore {
 public:
  using Value = Prefs::Value;
  enum class Writes {
    kAtOnce,        // every change is on disk before the call returns
    kInBackground,  // EndFrame hands a frame's changes to a writer thread, as one write
  };

  explicit PrefsStore(Writes writes = Writes::kAtOnce);
  // Flushes and closes.
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  bool Open(const std::string& folder, std::string* error);
  // Writes what is pending, stops the writer and lets go of the folder; the store then lives in
  // memory only, with no values.
  void Close();

  int GetInt(const std::string& key, int defaultValue) const;
  std::string GetString(const std::string& key, const std::string& defaultValue) const;
  bool HasKey(const std::string& key) const;
  // Sets all of `values` at once: a store that writes at once writes them in one file.
  void Set(const std::vector<std::pair<std::string, Value>>& values);
  // One value, or several integers written together; a key already kept allocates nothing.
  void Set(const std::string& key, Value value);
  void SetInts(std::initializer_list<std::pair<std::string, int>> values);
  void DeleteKey(const std::string& key);

  // The end of a frame: the frame's changes, if any, go to the writer as one write. Failed
  // writes reported since are logged and traced here, on the frame's thread.
  void EndFrame();
  void Flush();

  unsigned long filesWritten() const;
  const std::string& filePath() const;
  const std::string& keptAsidePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace sw
