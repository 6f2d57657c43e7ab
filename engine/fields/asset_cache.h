#pragma once

#include "engine/core/scene_system.h"
#include "engine/fields/data_folder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace sw {

// Reads an asset file of the data folder (an animator controller, a particle effect): `path` must
// lie inside the data folder; `read` fills a new asset from the parsed file and the file's full
// path. Nullptr with a message in `error` on a bad path or file; `kind` names the file in it
// ("a controller file").
template <class T>
using AssetRead =
    std::function<bool(T& asset, const nlohmann::json& j, const std::string& full, std::string*)>;
bool ReadAssetDocument(const std::string& path, std::string_view kind, nlohmann::json& out,
                       std::string& full, std::string* error);
template <class T>
std::shared_ptr<const T> ReadDataAsset(const std::string& path, std::string_view kind,
                                       const AssetRead<T>& read, std::string* error) {
  nlohmann::json j;
  std::string full;
  if (!ReadAssetDocument(path, kind, j, full, error)) {
    return nullptr;
  }
  auto asset = std::make_shared<T>();
  if (!read(*asset, j, full, error)) {
    return nullptr;
  }
  return asset;
}

// The assets a scene's components have loaded, each read once and shared by every component of
// the scene that names it. T gives `static std::shared_ptr<const T> Load(path, error)`. The cache
// belongs to its scene and goes with it; a file that failed is read again when asked for again.
class AssetCache final : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  template <class T>
  std::shared_ptr<const T> Load(const std::string& path, std::string* error) {
    auto key = std::make_pair(std::type_index(typeid(T)), DataFolder() + "/" + path);
    if (auto found = _assets.find(key); found != _assets.end()) {
      return std::static_pointer_cast<const T>(found->second);
    }
    std::shared_ptr<const T> asset = T::Load(path, error);
    if (asset) {
      _assets.emplace(std::move(key), asset);
    }
    return asset;
  }

 private:
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> _assets;
};

}  // namespace sw
