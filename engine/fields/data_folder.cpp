/*
 * Decides where the game's data lives and answers questions about paths: read a file, test for a
 * file or folder, list a folder. One shared root record, made on first use, holds the root path
 * and its lazily opened archive. A query first tests by text whether its path falls beneath an
 * archive root; if so the archive answers, otherwise the file system or SDL does. Replacing the
 * root lets go of the open archive, and the next query that needs one opens the new one.
 */
#include "engine/fields/data_folder.h"

#include "engine/fields/data_archive.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>

namespace sw {
namespace {

namespace fs = std::filesystem;

// The data of this program. A program inside the build tree reads the source tree's data
// folder; any other copy (installed, or an installed copy moved elsewhere) reads the archive
// installed beside it, found from its own executable and never through a path of the build
// machine. A phone's package carries the archive among its assets.
std::string DefaultDataFolder() {
#if defined(__ANDROID__)
  return "data.zip";
#else
#if defined(__linux__)
  std::error_code ec;
  const fs::path exe = fs::weakly_canonical(fs::read_symlink("/proc/self/exe", ec), ec);
  // Both calls above report into the same `ec`, so the second may overwrite the first one's
  // failure. A failed read of the link also gives an empty path, which is why that is tested too.
  if (!ec && !exe.empty()) {
    const fs::path folder = exe.parent_path();
    const fs::path build = fs::weakly_canonical(SW_BUILD_DIR, ec);
    // Compared step by step rather than as text: with the build folder /w/build, a program in
    // /w/build2/bin is not taken to be inside it.
    const auto [end, at] = std::mismatch(build.begin(), build.end(), folder.begin(), folder.end());
    const bool inBuildTree = !ec && end == build.end();
    if (!inBuildTree) {
      return (folder / SW_INSTALLED_DATA_DIR).lexically_normal().string();
    }
  }
#endif
  // On Linux this is also reached when the executable's own path cannot be read.
  return SW_DATA_DIR;
#endif
}

// The data root and, when it is an archive, the archive once opened (or why it cannot be).
struct DataRoot {
  // `normal` is made from the member `folder`, so `folder` must stay declared before it.
  explicit DataRoot(std::string given)
      : folder(std::move(given)), normal(fs::path(folder).lexically_normal().string()) {}

  std::string folder;
  std::string normal;
  // Says that opening was tried, not that it worked.
  bool opened = false;
  std::shared_ptr<const DataArchive> archive;
  std::string error;
};

DataRoot& TheDataRoot() {
  static DataRoot root(DefaultDataFolder());
  return root;
}

// Whether `path` lies beneath an archive root; if so, `name` is the file's name inside it.
bool InArchive(const std::string& path, std::string& name) {
  const DataRoot& root = TheDataRoot();
  if (!IsDataArchivePath(root.normal)) {
    return false;
  }
  const std::string normal = fs::path(path).lexically_normal().generic_string();
  if (normal == root.normal) {
    name.clear();
    return true;
  }
  // The slash test keeps /g/data.zipped/a out of the root /g/data.zip, while
  // /g/data.zip/scenes/main.json gives the name scenes/main.json. Steps of ".." are resolved by
  // now, so a path that climbs out of the archive does not match.
  if (normal.size() > root.normal.size() && normal.starts_with(root.normal) &&
      normal[root.normal.size()] == '/') {
    name = normal.substr(root.normal.size() + 1);
    return true;
  }
  return false;
}

bool Why(std::string* why, const std::string& text) {
  if (why != nullptr) {
    *why = text;
  }
  return false;
}

}  // namespace

// The reference is to the string inside the shared root, so after SetDataFolder it reads as the
// new folder. Copy it to put the old one back later.
const std::string& DataFolder() {
  return TheDataRoot().folder;
}

void SetDataFolder(const std::string& folder) {
  DataRoot& root = TheDataRoot();
  // Setting the same text again keeps the opened archive, or the stored error of one that failed
  // to open.
  if (folder == root.folder) {
    return;
  }
  root = DataRoot(folder);
}

bool IsDataArchivePath(std::string_view path) {
  return path.size() > 4 && path.ends_with(".zip");
}

std::shared_ptr<const DataArchive> DataRootArchive(std::string* error) {
  DataRoot& root = TheDataRoot();
  if (!IsDataArchivePath(root.normal)) {
    return nullptr;
  }
  if (!root.opened) {
    // Set before the attempt, so that an archive that fails to open is not read again on every
    // call; its stored error is given until the root changes.
    root.opened = true;
    root.archive = DataArchive::Open(root.folder, &root.error);
  }
  if (root.archive == nullptr && error != nullptr) {
    *error = root.error;
  }
  return root.archive;
}

bool ReadDataFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string* why) {
  std::string name;
  if (InArchive(path, name)) {
    std::string archiveError;
    const auto archive = DataRootArchive(&archiveError);
    if (archive == nullptr) {
      return Why(why, "cannot be read: " + archiveError);
    }
    std::string_view found;
    if (!archive->Find(name, found)) {
      return Why(why, "cannot open the file (the data archive has no such file)");
    }
    if (found.size() > maxBytes) {
      return Why(why, "expected at most " + std::to_string(maxBytes) + " bytes, found more");
    }
    bytes.assign(found);
    return true;
  }
  // Devices and folders are refused before they are opened; packaged assets are not in the
  // file system and go straight to SDL.
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
    return Why(why, "expected a file, found another kind of entry");
  }
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file == nullptr) {
    return Why(why, std::string("cannot open the file (") + SDL_GetError() + ")");
  }
  std::string content;
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = SDL_RWread(file, buffer, 1, sizeof buffer)) > 0) {
    content.append(buffer, got);
    // Checked after each block, so `content` passes the limit by at most one block of 65536 bytes.
    // A file of exactly `maxBytes` is accepted.
    if (content.size() > maxBytes) {
      SDL_RWclose(file);
      return Why(why, "expected at most " + std::to_string(maxBytes) + " bytes, found more");
    }
  }
  SDL_RWclose(file);
  bytes = std::move(content);
  return true;
}

bool DataFileExists(const std::string& path) {
  std::string name;
  if (InArchive(path, name)) {
    const auto archive = DataRootArchive(nullptr);
    std::string_view found;
    return archive != nullptr && archive->Find(name, found);
  }
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    return true;
  }
  // Asked through SDL, which also sees the packaged assets of a phone's build.
  SDL_RWops* probe = SDL_RWFromFile(path.c_str(), "rb");
  if (probe == nullptr) {
    return false;
  }
  SDL_RWclose(probe);
  return true;
}

bool IsDataFolder(const std::string& path) {
  std::string name;
  if (InArchive(path, name)) {
    const auto archive = DataRootArchive(nullptr);
    return archive != nullptr && archive->IsFolder(name);
  }
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool ListDataFolder(const std::string& folder, std::string_view extension, bool recursive,
                    std::vector<std::string>& files, std::string* error,
                    std::vector<std::string>* skipped) {
  files.clear();
  std::string name;
  if (InArchive(folder, name)) {
    const auto archive = DataRootArchive(error);
    if (archive == nullptr) {
      return false;
    }
    if (!archive->IsFolder(name)) {
      return Why(error, folder + ": cannot be read (the data archive has no such folder)");
    }
    for (const std::string& file : archive->List(name, recursive)) {
      if (file.ends_with(extension)) {
        // Built on the normal form of the root, so that InArchive recognises the path when it is
        // handed to ReadDataFile.
        files.push_back(TheDataRoot().normal + "/" + file);
      }
    }
    return true;
  }
  std::error_code ec;
  auto it = fs::recursive_directory_iterator(folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!recursive) {
      // Asked again for each entry, as advancing the iterator turns recursion back on.
      it.disable_recursion_pending();
    }
    // Kept apart from `ec`, which ends the loop: one unreadable entry must not stop the walk.
    std::error_code kind;
    const bool regular = it->is_regular_file(kind);
    if (kind) {
      if (skipped != nullptr) {
        skipped->push_back(it->path().string() + ": cannot be read (" + kind.message() + ")");
      }
      continue;
    }
    if (regular && it->path().native().ends_with(extension)) {
      files.push_back(it->path().lexically_normal().string());
    }
  }
  if (ec) {
    files.clear();
    return Why(error, folder + ": cannot be read (" + ec.message() + ")");
  }
  // The file system gives entries in no set order.
  std::sort(files.begin(), files.end());
  return true;
}

bool IsDataRelative(std::string_view path) {
  const fs::path p(path);
  if (path.empty() || p.is_absolute()) {
    return false;
  }
  // Whole steps are compared: "a..b/c" passes, and "a/../b" is refused even though it would end up
  // inside.
  return std::none_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

}  // namespace sw
