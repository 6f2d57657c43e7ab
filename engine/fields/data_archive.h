#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// The game's data packed into one file: a zip archive whose entries are stored (not compressed),
// so that a file is read straight out of the archive's bytes, and that any zip tool can list it.
// Its first entry, "manifest.json", names every other entry; folders of the archive are listed
// from it, as a phone's packaged assets cannot be listed.
//
// The whole archive is read into memory when it is opened (the game's data is a few hundred
// kilobytes) and checked there: every entry in bounds, stored, with its checksum right, under a
// name inside the data folder, named once, and the manifest naming exactly the entries. A damaged
// archive is refused as a whole with one message.
class DataArchive {
 public:
  static constexpr const char* kManifest = "manifest.json";
  static constexpr size_t kMaxArchiveBytes = 256u << 20;
  static constexpr size_t kMaxEntries = 65535;

  // Reads the archive at `path` through SDL (which reads a phone's packaged assets too).
  static std::shared_ptr<const DataArchive> Open(const std::string& path, std::string* error);
  // Checks an archive given as bytes; `name` is used in messages.
  static std::shared_ptr<const DataArchive> FromBytes(std::string bytes, const std::string& name,
                                                      std::string* error);

  // The bytes of the file `name` ("scenes/main.json"), or false if the archive has none.
  bool Find(std::string_view name, std::string_view& bytes) const;
  // Whether `name` is a folder of the archive (a prefix of some entry's name).
  bool IsFolder(std::string_view name) const;
  // The files of the manifest under `folder` ("" for all), in name order; without `recursive`,
  // only those directly in it.
  std::vector<std::string> List(std::string_view folder, bool recursive) const;

 private:
  struct Entry {
    size_t offset = 0;
    size_t size = 0;
  };
  std::string _bytes;
  std::map<std::string, Entry, std::less<>> _entries;
  std::vector<std::string> _manifest;
};

// Packs every file under `folder` (README.md files left out) into a new archive at `out`, with
// its manifest; written beside it first and renamed into place, so that a failed pack never
// leaves half an archive. Entries are in name order with a fixed date, so the same folder gives
// the same bytes. Each of `more` adds the files of another folder under a folder name of the
// archive (a phone's build adds the fonts it ships as "fonts").
struct ArchiveFolder {
  std::string name;
  std::string folder;
};
bool WriteDataArchive(const std::string& folder, const std::string& out, std::string* error,
                      const std::vector<ArchiveFolder>& more = {});

}  // namespace sw
