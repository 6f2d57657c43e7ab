#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class DataArchive;

// Where relative data paths start: the game's data unless set (tests point it at their
// fixtures). The data root is a folder, or a data archive (a file named "*.zip", see
// DataArchive) that holds the same tree: a path beneath the archive's own path
// (".../data.zip/scenes/main.json") names a file inside it. An installed game, and the phone's
// package, carry the archive; a program inside the build tree reads the source tree's folder.
const std::string& DataFolder();
void SetDataFolder(const std::string& folder);

// Whether `path` names a data archive rather than a folder.
bool IsDataArchivePath(std::string_view path);

// The archive at the data root, opened on first use and kept until the root changes; nullptr
// when the root is a folder, or (with the reason in `error`) when the archive cannot be used.
std::shared_ptr<const DataArchive> DataRootArchive(std::string* error);

// The one way data files are read. A path beneath an archive root is read from the archive;
// any other path is read through SDL (which also reaches a phone's packaged assets), a folder or
// a device refused before it is opened. At most `maxBytes`. On failure `why` says what is
// wrong, without the path.
bool ReadDataFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string* why);
// Whether a data file exists at `path` (in the archive, or on disk or among the assets).
bool DataFileExists(const std::string& path);
// Whether `path` is a folder that ListDataFolder can list: the archive root, a folder in it, or
// a folder on disk.
bool IsDataFolder(const std::string& path);
// The files under `folder` whose names end in `extension`, as paths that ReadDataFile takes,
// sorted; without `recursive` only those directly in it. An archive's folders are listed from
// its manifest; a folder on disk with calls that never throw, so that a link loop or an
// unreadable entry becomes the message in `error` (an unreadable entry is skipped and named in
// `skipped`, when given).
bool ListDataFolder(const std::string& folder, std::string_view extension, bool recursive,
                    std::vector<std::string>& files, std::string* error,
                    std::vector<std::string>* skipped = nullptr);

// A path written in a data file stays beneath the folder it starts from: it is relative and has
// no ".." step.
bool IsDataRelative(std::string_view path);

}  // namespace sw
