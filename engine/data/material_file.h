#pragma once

#include "engine/fields/field_codec.h"
#include "engine/render/material.h"
#include "engine/render/render_fields.h"

#include <memory>
#include <string>
#include <vector>

namespace sw {

// The material table file, data/materials.json:
//   {"materials": [{"name": "Wood", "color": [0.6, 0.6, 0.6], "smoothness": 0.2,
//                   "unlit": false, "transparent": false}, ...]}
// Only "name" and "color" are required; names are unique. A rejected file changes nothing.
class MaterialFile {
 public:
  // Reads the file and puts its materials into the MaterialTable.
  static bool Load(const std::string& path, std::string* error);
  // Reads the materials of a parsed file without touching the table.
  static bool Read(const Json& document, const std::string& file,
                   std::vector<std::shared_ptr<Material>>& materials, std::string* error);
  // Loads materials.json of the data folder the first time data needs materials (and again
  // after the data folder changes). A data folder without the file is fine.
  static bool EnsureLoaded(std::string* error);
};

}  // namespace sw
