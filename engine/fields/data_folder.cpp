#include "engine/fields/data_folder.h"

#include <algorithm>
#include <filesystem>

namespace sw {
namespace {

std::string& TheDataFolder() {
  static std::string folder = SW_DATA_DIR;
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
