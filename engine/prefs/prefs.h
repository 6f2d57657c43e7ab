#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace sw {

// The persistent settings store: integers and strings under string keys, in one JSON file.
// Every write is on disk before the call returns (written to a temporary file, flushed, renamed
// over the old one, and the folder flushed), so a crash or a kill loses nothing and never leaves
// a half-written file. A file that cannot be read is kept aside under a new name, logged, and
// play goes on with defaults.
class Prefs {
 public:
  using Value = std::variant<int, std::string>;

  // Opens the store in `folder` (made if missing), reading `settings.json` there. Without a
  // call to Open the store lives in memory only.
  static bool Open(const std::string& folder, std::string* error);
  // Declares what a key holds, before Open: a stored value of another kind or out of the range
  // is damaged: it is logged and dropped, the file is kept aside as it was, and the other values
  // stay.
  static void ExpectInt(const std::string& key, int min, int max);
  static void ExpectString(const std::string& key);
  static void Close();
  // Returns once every write made so far is on disk; the app calls it as it goes to the
  // background or is ended by the system.
  static void Flush();

  static int GetInt(const std::string& key, int defaultValue = 0);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static void SetInt(const std::string& key, int value);
  static void SetString(const std::string& key, const std::string& value);
  static void DeleteKey(const std::string& key);

  // The file behind the store, empty when it lives in memory.
  static const std::string& filePath();
  // Where a damaged file was moved at the last Open, if it was.
  static const std::string& keptAsidePath();

  // The folder to use when no --data-dir is given: $XDG_DATA_HOME/stackwood, else
  // ~/.local/share/stackwood.
  static std::string DefaultFolder();

  // The largest settings file read; a bigger one is damaged.
  static constexpr size_t kMaxFileBytes = 1u << 20;

 private:
  static void Save();
};

}  // namespace sw
