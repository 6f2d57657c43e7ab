#include "engine/fields/data_folder.h"

#include <algorithm>
#include <filesystem>

namespace sw {
namespace {

// The data folder of this program. A program inside the build tree reads the source tree's
// data; any other copy (installed, or an installed copy moved elsewhere) reads the data installed
// beside it, found from its own executable and never through a path of the build machine.
std::string DefaultDataFolder() {
#if defined(__linux__) && !defined(__ANDROID__)
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::weakly_canonical(fs::read_symlink("/proc/self/exe", ec), ec);
  if (!ec && !exe.empty()) {
    const fs::path folder = exe.parent_path();
    const fs::path build = fs::weakly_canonical(SW_BUILD_DIR, ec);
    const auto [end, at] = std::mismatch(build.begin(), build.end(), folder.begin(), folder.end());
    const bool inBuildTree = !ec && end == build.end();
    if (!inBuildTree) {
      return (folder / SW_INSTALLED_DATA_DIR).lexically_normal().string();
    }
  }
#endif
  return SW_DATA_DIR;
}

std::string& TheDataFolder() {
  static std::string folder = DefaultDataFolder();
  return folder;
}

}  // namespace

const std::string& DataFolder() {
  return TheDataFolder();
}

void SetDataFolder(const std::string& folder) {
  TheDataFolder() = folder;
}

bool IsDataRelative(std::string_view path) {
  const std::filesystem::path p(path);
  if (path.empty() || p.is_absolute()) {
    return false;
  }
  return std::none_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

}  // namespace sw
