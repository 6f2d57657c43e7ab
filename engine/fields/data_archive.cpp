/*
 * Packs data folders into one uncompressed zip and reads such a zip back from memory. Open loads
 * the whole file and passes it to FromBytes, which checks the directory, every file's bounds and
 * checksum, and the manifest before it gives out an archive. Find, IsFolder and List then only
 * look things up in what was checked. WriteDataArchive is the other side: it gathers and sorts the
 * names, adds the manifest, builds the zip in memory and moves it into place through a temporary
 * file. What it writes has to keep to the rules FromBytes enforces, so change the two together.
 */
#include "engine/fields/data_archive.h"

#include "engine/fields/data_folder.h"
#include "engine/fields/json_parser.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>

namespace sw {
namespace {

using Json = nlohmann::json;

// Read as little-endian numbers, so the bytes in the file are "PK" followed by 3 and 4 here, and
// likewise for the next two.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
// The sizes of the fixed parts only; names, extra fields and comments of varying length follow
// them.
constexpr size_t kLocalHeaderBytes = 30;
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kEndBytes = 22;
constexpr size_t kMaxCommentBytes = 65535;
// Entries carry 1980-01-01 00:00, the first date a zip can hold, so that packing is repeatable.
constexpr uint16_t kFixedDate = (0 << 9) | (1 << 5) | 1;
// Bit 11 of the flags: the names are UTF-8.
constexpr uint16_t kUtf8Names = 0x0800;

// Worked out at compile time: entry i is the checksum step for the byte i, done bit by bit, so
// that Crc32 can take a whole byte per step.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// The CRC-32 that zip uses, inverted at the start and at the end; no bytes at all give 0. The cast
// to uint8_t keeps bytes above 127 from being sign-extended into the upper bits.
uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c = kCrcTable[(c ^ static_cast<uint8_t>(ch)) & 0xFFu] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

// Low byte first: 0x50 0x4B gives 0x4B50. There is no bounds check, so the caller must know that
// at + 1 lies inside `b` (at + 3 for Get32).
uint32_t Get16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t Get32(std::string_view b, size_t at) {
  return Get16(b, at) | Get16(b, at + 2) << 16;
}
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFFu));
  out.push_back(static_cast<char>((v >> 8) & 0xFFu));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

// Returns false whether or not there is an `error` to fill, so callers can return its result
// directly.
bool Fail(std::string* error, const std::string& name, const std::string& why) {
  if (error != nullptr) {
    *error = name + ": " + why;
  }
  return false;
}

// The names of the files under `folder`, relative to it with '/' between parts, sorted. Every
// call that can fail is the non-throwing kind: a link loop or an unreadable entry is one message.
bool FolderFiles(const std::string& folder, std::vector<std::string>& names, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root(folder);
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_directory(kind)) {
      continue;
    }
    // If the type could not be read above, the entry ends up here and `kind` holds the reason.
    if (!it->is_regular_file(kind)) {
      return Fail(error, it->path().string(),
                  kind ? "cannot be read (" + kind.message() + ")" : "is not a regular file");
    }
    // Skipped by file name at every depth, so notes in the data folders are not packed.
    if (it->path().filename() == "README.md") {
      continue;
    }
    names.push_back(it->path().lexically_relative(root).generic_string());
  }
  // An error also ends the loop, so without this check a partial list would pass for a complete
  // one.
  if (ec) {
    return Fail(error, folder, "cannot be read (" + ec.message() + ")");
  }
  // Directory order differs between systems; sorting makes it the same everywhere.
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace

std::shared_ptr<const DataArchive> DataArchive::Open(const std::string& path, std::string* error) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) {
    Fail(error, path, std::string("cannot open the data archive (") + SDL_GetError() + ")");
    return nullptr;
  }
  std::string bytes;
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = SDL_RWread(file, buffer, 1, sizeof buffer)) > 0) {
    bytes.append(buffer, got);
    // Checked after each piece, so an oversized file is given up at most one buffer past the limit
    // instead of being read whole.
    if (bytes.size() > kMaxArchiveBytes) {
      SDL_RWclose(file);
      Fail(error, path,
           "expected a data archive of at most " + std::to_string(kMaxArchiveBytes) +
               " bytes, found more");
      return nullptr;
    }
  }
  SDL_RWclose(file);
  return FromBytes(std::move(bytes), path, error);
}

std::shared_ptr<const DataArchive> DataArchive::FromBytes(std::string bytes,
                                                          const std::string& name,
                                                          std::string* error) {
  auto archive = std::shared_ptr<DataArchive>(new DataArchive());
  archive->_bytes = std::move(bytes);
  // Taken after the move, so it looks into the archive's own string. That string must not change
  // from here on: the entries are stored as offsets into it.
  const std::string_view b = archive->_bytes;
  auto fail = [&](const std::string& why) {
    Fail(error, name, "expected a data archive (a zip of stored files), found " + why);
    return nullptr;
  };
  if (b.size() < kEndBytes) {
    return fail("a file too short for one");
  }
  // The end record is the last 22 bytes, unless the archive carries a comment after it.
  size_t end = std::string::npos;
  // The search goes back no further than the longest possible comment, and stops at 0 for a short
  // file, where the subtraction would wrap around.
  const size_t lowest =
      b.size() > kEndBytes + kMaxCommentBytes ? b.size() - kEndBytes - kMaxCommentBytes : 0;
  // Compares first and steps down after, so the unsigned index can reach `lowest` without a
  // wrapped value entering the body. For 100 bytes it starts at 79 and the body sees 78 down to 0.
  for (size_t at = b.size() - kEndBytes + 1; at-- > lowest;) {
    // The record and its comment must end exactly at the end of the file, which rules out most
    // chance matches of the signature.
    if (Get32(b, at) == kEndOfDirectory && at + kEndBytes + Get16(b, at + 20) == b.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) {
    return fail("no end of its directory");
  }
  const size_t count = Get16(b, end + 10);
  const size_t directorySize = Get32(b, end + 12);
  const size_t directoryAt = Get32(b, end + 16);
  // The disk numbers must be 0, and the entries on this disk must be all there are.
  if (Get16(b, end + 4) != 0 || Get16(b, end + 6) != 0 || Get16(b, end + 8) != count) {
    return fail("an archive in several parts");
  }
  // Written as a subtraction so that it cannot overflow; the first test makes sure that end -
  // directoryAt is not negative. With end 1000 and directoryAt 900, at most 100 bytes are allowed.
  if (directoryAt > end || directorySize > end - directoryAt) {
    return fail("a directory outside the file");
  }
  size_t at = directoryAt;
  const size_t directoryEnd = directoryAt + directorySize;
  for (size_t i = 0; i < count; ++i) {
    // `at` is never past directoryEnd, thanks to the length check below, so the difference does
    // not wrap.
    if (directoryEnd - at < kCentralHeaderBytes || Get32(b, at) != kCentralHeader) {
      return fail("a damaged directory entry (number " + std::to_string(i + 1) + ")");
    }
    const uint32_t flags = Get16(b, at + 8);
    const uint32_t method = Get16(b, at + 10);
    const uint32_t crc = Get32(b, at + 16);
    const size_t packed = Get32(b, at + 20);
    const size_t size = Get32(b, at + 24);
    const size_t nameBytes = Get16(b, at + 28);
    const size_t extraBytes = Get16(b, at + 30);
    const size_t commentBytes = Get16(b, at + 32);
    const size_t local = Get32(b, at + 42);
    if (directoryEnd - at - kCentralHeaderBytes < nameBytes + extraBytes + commentBytes) {
      return fail("a damaged directory entry (number " + std::to_string(i + 1) + ")");
    }
    std::string entry(b.substr(at + kCentralHeaderBytes, nameBytes));
    // Moved on before anything can skip the entry, so the next round starts at the next header.
    at += kCentralHeaderBytes + nameBytes + extraBytes + commentBytes;
    if (!entry.empty() && entry.back() == '/') {
      continue;  // a folder entry, as zip tools write them
    }
    const std::string quoted = "\"" + entry + "\"";
    if ((flags & 1u) != 0) {
      return fail("an encrypted entry " + quoted);
    }
    if (method != 0 || packed != size) {
      return fail("a compressed entry " + quoted + " (entries are stored uncompressed)");
    }
    // The name must already be in its simplest form: "a/../b" becomes "b" and is refused. So each
    // file has a single spelling, and Find can compare names exactly.
    if (!IsDataRelative(entry) || entry.find('\\') != std::string::npos ||
        entry.find('\0') != std::string::npos ||
        std::filesystem::path(entry).lexically_normal().generic_string() != entry) {
      return fail("an entry named " + quoted + " outside the data folder");
    }
    // Files must lie before the directory. The order of the tests matters: Get32 is reached only
    // when a whole header fits at `local`.
    if (local > directoryAt || directoryAt - local < kLocalHeaderBytes ||
        Get32(b, local) != kLocalHeader) {
      return fail("a damaged entry " + quoted);
    }
    // The local header has its own name and extra lengths, which may differ from those in the
    // directory, so the start of the data comes from these. A header at 0 with a 5-byte name and
    // no extra puts the data at 35.
    const size_t dataAt = local + kLocalHeaderBytes + Get16(b, local + 26) + Get16(b, local + 28);
    if (dataAt > directoryAt || size > directoryAt - dataAt) {
      return fail("an entry " + quoted + " that runs past its space");
    }
    // Every file is checked once here, so Find can hand out bytes without checking them again.
    if (Crc32(b.substr(dataAt, size)) != crc) {
      return fail("a damaged entry " + quoted + " (its checksum does not match)");
    }
    if (!archive->_entries.emplace(entry, Entry{dataAt, size}).second) {
      return fail("the entry " + quoted + " twice");
    }
  }
  std::string_view manifestBytes;
  if (!archive->Find(kManifest, manifestBytes)) {
    return fail(std::string("no ") + kManifest);
  }
  Json manifest;
  std::string why;
  const std::string manifestName = name + "/" + kManifest;
  if (!JsonParser::Parse(manifestBytes, manifestName, manifest, &why)) {
    Fail(error, name, "its manifest is damaged: " + why);
    return nullptr;
  }
  if (!manifest.is_object() || manifest.size() != 1 || !manifest.contains("files") ||
      !manifest["files"].is_array()) {
    Fail(error, manifestName, "at /: expected an object with only the key \"files\", a list");
    return nullptr;
  }
  std::set<std::string, std::less<>> listed;
  for (const Json& file : manifest["files"]) {
    // The type test comes first because get_ref throws on anything but a string. The insert comes
    // last and fails on a name listed twice; the manifest must not list itself.
    if (!file.is_string() || !archive->_entries.contains(file.get_ref<const std::string&>()) ||
        file.get_ref<const std::string&>() == kManifest ||
        !listed.insert(file.get<std::string>()).second) {
      Fail(error, manifestName,
           "at /files: expected the names of the archive's files, each once, found " + file.dump());
      return nullptr;
    }
  }
  // The listed names are distinct, all exist and leave out the manifest, so equal counts mean
  // equal sets: 3 listed files need 4 entries.
  if (listed.size() + 1 != archive->_entries.size()) {
    Fail(error, manifestName, "at /files: expected every file of the archive, found some left out");
    return nullptr;
  }
  // The set is sorted, so List gives its names in sorted order too.
  archive->_manifest.assign(listed.begin(), listed.end());
  return archive;
}

// The view points into the archive's bytes and is good only as long as the archive lives. `bytes`
// is left alone when the name is unknown.
bool DataArchive::Find(std::string_view name, std::string_view& bytes) const {
  const auto it = _entries.find(name);
  if (it == _entries.end()) {
    return false;
  }
  bytes = std::string_view(_bytes).substr(it->second.offset, it->second.size);
  return true;
}

bool DataArchive::IsFolder(std::string_view name) const {
  if (name.empty()) {
    return true;
  }
  const std::string prefix = std::string(name) + "/";
  // In sorted order the first name not before "maps/" is the one that starts with it, if there is
  // one. The slash keeps "maps2/a.json" from counting as part of "maps".
  const auto it = _entries.lower_bound(prefix);
  return it != _entries.end() && it->first.starts_with(prefix);
}

std::vector<std::string> DataArchive::List(std::string_view folder, bool recursive) const {
  const std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
  std::vector<std::string> files;
  for (const std::string& file : _manifest) {
    // A further '/' after the prefix means a subfolder. For "a", "a/b.json" is always listed but
    // "a/c/d.json" only when `recursive` is set. An unknown folder gives an empty list.
    if (file.starts_with(prefix) &&
        (recursive || file.find('/', prefix.size()) == std::string::npos)) {
      files.push_back(file);
    }
  }
  return files;
}

bool WriteDataArchive(const std::string& folder, const std::string& out, std::string* error,
                      const std::vector<ArchiveFolder>& more) {
  // Each entry's name in the archive, and the file it is read from.
  std::map<std::string, std::string> sources;
  // The main folder goes first under an empty name, so its files sit at the top of the archive and
  // it passes through the same checks as the others.
  std::vector<ArchiveFolder> folders = {{"", folder}};
  folders.insert(folders.end(), more.begin(), more.end());
  for (const ArchiveFolder& part : folders) {
    if (!part.name.empty() && !IsDataRelative(part.name)) {
      return Fail(error, part.name, "is not a folder name inside the data folder");
    }
    std::vector<std::string> names;
    if (!FolderFiles(part.folder, names, error)) {
      return false;
    }
    for (const std::string& name : names) {
      const std::string entry = part.name.empty() ? name : part.name + "/" + name;
      if (entry == DataArchive::kManifest) {
        return Fail(error, part.folder + "/" + name,
                    "is a name the archive keeps for its manifest");
      }
      // Two folders may lead to the same entry: "b.json" from a part named "maps" collides with
      // "maps/b.json" of the main folder. This is an error rather than one silently replacing the
      // other.
      if (!sources.emplace(entry, part.folder + "/" + name).second) {
        return Fail(error, part.folder + "/" + name,
                    "would be packed as \"" + entry + "\", which is packed already");
      }
    }
  }
  std::vector<std::pair<std::string, std::string>> files;
  Json manifest = {{"files", Json::array()}};
  for (const auto& [name, source] : sources) {
    std::string bytes;
    std::string why;
    if (!ReadDataFile(source, DataArchive::kMaxArchiveBytes, bytes, &why)) {
      return Fail(error, source, why);
    }
    manifest["files"].push_back(name);
    files.emplace_back(name, std::move(bytes));
  }
  // Added after the loop because its text needs all the names, but placed first in the archive. It
  // also counts toward the entry limit checked next.
  files.insert(files.begin(), std::pair<std::string, std::string>(DataArchive::kManifest,
                                                                  manifest.dump(1) + "\n"));
  if (files.size() > DataArchive::kMaxEntries) {
    return Fail(error, folder, "holds more files than one archive takes");
  }
  // Both are built side by side: headers and data go into `archive`, and the matching directory
  // entries wait in `directory` until all data is in place.
  std::string archive;
  std::string directory;
  for (const auto& [name, bytes] : files) {
    if (archive.size() + bytes.size() > DataArchive::kMaxArchiveBytes) {
      return Fail(error, folder, "holds more data than one archive takes");
    }
    const uint32_t crc = Crc32(bytes);
    // Taken before the header is written, since the directory has to point at the header and not
    // at the data.
    const auto offset = static_cast<uint32_t>(archive.size());
    const auto size = static_cast<uint32_t>(bytes.size());
    Put32(archive, kLocalHeader);
    Put16(archive, 20);  // version needed: 2.0
    Put16(archive, kUtf8Names);
    Put16(archive, 0);  // stored
    Put16(archive, 0);  // time
    Put16(archive, kFixedDate);
    Put32(archive, crc);
    // Packed and unpacked size, which are the same for a stored file; FromBytes refuses an entry
    // where they differ.
    Put32(archive, size);
    Put32(archive, size);
    Put16(archive, static_cast<uint32_t>(name.size()));
    Put16(archive, 0);
    archive += name;
    archive += bytes;

    Put32(directory, kCentralHeader);
    Put16(directory, 0x0300 | 20);  // made on Unix, version 2.0
    Put16(directory, 20);
    Put16(directory, kUtf8Names);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, kFixedDate);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, static_cast<uint32_t>(name.size()));
    Put16(directory, 0);               // extra
    Put16(directory, 0);               // comment
    Put16(directory, 0);               // disk
    Put16(directory, 0);               // internal attributes
    Put32(directory, 0100644u << 16);  // a plain file, rw-r--r--
    Put32(directory, offset);
    directory += name;
  }
  // Must be read before the directory is appended, as it is the place where the directory starts.
  const auto directoryAt = static_cast<uint32_t>(archive.size());
  archive += directory;
  Put32(archive, kEndOfDirectory);
  Put16(archive, 0);
  Put16(archive, 0);
  // The entries on this disk and in total; FromBytes requires the two to be equal.
  Put16(archive, static_cast<uint32_t>(files.size()));
  Put16(archive, static_cast<uint32_t>(files.size()));
  Put32(archive, static_cast<uint32_t>(directory.size()));
  Put32(archive, directoryAt);
  Put16(archive, 0);

  // Lies beside the target so that the rename stays on one file system, and carries the process id
  // so that two processes packing at once do not share it. Until the rename, an existing archive
  // at `out` is untouched.
  const std::string temporary = out + ".tmp." + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    return Fail(error, temporary, "cannot be written");
  }
  const bool written = std::fwrite(archive.data(), 1, archive.size(), file) == archive.size();
  // Closing writes out what is still buffered, so a full disk may show up only here.
  const bool closed = std::fclose(file) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temporary, ec);
    return Fail(error, temporary, "cannot be written");
  }
  std::filesystem::rename(temporary, out, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return Fail(error, out, "cannot be written (" + ec.message() + ")");
  }
  return true;
}

}  // namespace sw
