/*
 * Rejects a path that is not inside the data folder before any parsing, leaving `full` untouched;
 * otherwise sets `full` and parses the file found there.
 */
#include "engine/fields/asset_cache.h"

#include "engine/fields/json_parser.h"

namespace sw {

bool ReadAssetDocument(const std::string& path, std::string_view kind, nlohmann::json& out,
                       std::string& full, std::string* error) {
  if (!IsDataRelative(path)) {
    if (error != nullptr) {
      *error =
          "\"" + path + "\": expected the path of " + std::string(kind) + " inside the data folder";
    }
    return false;
  }
  full = DataFolder() + "/" + path;
  return JsonParser::ParseFile(full, out, error);
}

}  // namespace sw
