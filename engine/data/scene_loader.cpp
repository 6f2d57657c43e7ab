#include "engine/data/scene_loader.h"

namespace sw {
namespace {

std::string& TheDataFolder() {
  static std::string folder = SW_DATA_DIR;
  return folder;
}

}  // namespace

bool LoadScene(Scene& /*scene*/, const std::string& path, std::string* error) {
  if (error != nullptr) {
    *error = path + ": the scene loader is not ready yet";
  }
  return false;
}

bool LoadSceneFromText(Scene& /*scene*/, std::string_view /*text*/, const std::string& name,
                       std::string* error) {
  if (error != nullptr) {
    *error = name + ": the scene loader is not ready yet";
  }
  return false;
}

GameObject* LoadTemplate(Scene& /*scene*/, const std::string& path, std::string* error) {
  if (error != nullptr) {
    *error = path + ": the scene loader is not ready yet";
  }
  return nullptr;
}

int CheckDataFolder(const std::string& /*folder*/) {
  return 0;
}

const std::string& DataFolder() {
  return TheDataFolder();
}

void SetDataFolder(const std::string& folder) {
  TheDataFolder() = folder;
}

}  // namespace sw
