/*
 * Reads the material table of a data folder and adds its entries to MaterialTable. EnsureLoaded is
 * the entry for loaders and does the work once while the data folder stays the same; it calls
 * Load, which parses the file and passes the document to Read. Read fills a list of its own, so
 * the table is touched only after the whole file has been accepted.
 */
#include "engine/data/material_file.h"

#include "engine/data/scene_loader.h"
#include "engine/fields/data_folder.h"
#include "engine/fields/json_parser.h"

namespace sw {
namespace {

// Materials name nothing else, so lookups of objects and templates find nothing.
class TableReader final : public FieldReader {
 public:
  explicit TableReader(const std::string& file) : FieldReader(file) {}
  GameObject* FindObject(std::string_view /*path*/) override { return nullptr; }
  // Records a failure as well as returning null, unlike FindObject, which leaves it to the caller
  // to report a missing object.
  GameObject* FindTemplate(std::string_view path) override {
    FailWith("no template in a material file", "\"" + std::string(path) + "\"");
    return nullptr;
  }
};

// May leave `material` half filled when it fails, so the caller has to discard it. Keys that are
// not given keep the defaults of Material.
bool ReadMaterial(const Json& entry, Material& material, FieldReader& reader) {
  if (!entry.is_object()) {
    return reader.Fail("a material: an object with \"name\" and \"color\"", entry);
  }
  for (const char* required : {"name", "color"}) {
    if (!entry.contains(required)) {
      return reader.FailWith("a material with \"" + std::string(required) + "\"", "none");
    }
  }
  for (const auto& [key, value] : entry.items()) {
    auto place = reader.At(key);
    // Set again for each key, so every numeric value is read with the range 0 to 1: a smoothness
    // of 0.5 is within it, 1.5 is not.
    reader.SetLimits({0.0, 1.0});
    bool ok = false;
    if (key == "name") {
      ok = FieldCodec<std::string>::Read(value, material.name, reader);
      if (ok && material.name.empty()) {
        ok = reader.Fail("a name that is not empty", value);
      }
    } else if (key == "color") {
      ok = FieldCodec<Color>::Read(value, material.color, reader);
    } else if (key == "smoothness") {
      ok = FieldCodec<float>::Read(value, material.smoothness, reader);
    } else if (key == "unlit") {
      ok = FieldCodec<bool>::Read(value, material.unlit, reader);
    } else if (key == "transparent") {
      ok = FieldCodec<bool>::Read(value, material.transparent, reader);
    } else {
      return reader.FailWith(
          "one of \"name\", \"color\", \"smoothness\", \"unlit\", \"transparent\"",
          "\"" + key + "\"");
    }
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Holds the data folder that EnsureLoaded last tried, for the life of the program.
std::string& LoadedFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

bool MaterialFile::Read(const Json& document, const std::string& file,
                        std::vector<std::shared_ptr<Material>>& materials, std::string* error) {
  TableReader reader(file);
  std::vector<std::shared_ptr<Material>> read;
  [&] {
    if (!document.is_object() || !document.contains("materials")) {
      return reader.Fail("an object with \"materials\"", document);
    }
    for (const auto& [key, value] : document.items()) {
      if (key != "materials") {
        auto place = reader.At(key);
        return reader.FailWith("only the key \"materials\"", "\"" + key + "\"");
      }
    }
    auto place = reader.At("materials");
    const Json& list = document["materials"];
    if (!list.is_array()) {
      return reader.Fail("an array of materials", list);
    }
    for (size_t i = 0; i < list.size(); ++i) {
      auto entryPlace = reader.At(i);
      auto material = std::make_shared<Material>();
      if (!ReadMaterial(list[i], *material, reader)) {
        return false;
      }
      // Names are the keys of the table, so a repeat would make two entries compete for one key.
      // If entries 0 and 2 share a name, the error points at "name" of entry 2.
      for (const auto& other : read) {
        if (other->name == material->name) {
          auto namePlace = reader.At("name");
          return reader.Fail("a name no other material has", list[i]["name"]);
        }
      }
      read.push_back(std::move(material));
    }
    return true;
  }();
  // The lambda's result is not used: each of its failing paths records a failure on the reader,
  // and that decides here. On failure `materials` keeps what the caller had in it.
  if (reader.failed()) {
    if (error != nullptr) {
      *error = reader.Message();
    }
    return false;
  }
  materials = std::move(read);
  return true;
}

bool MaterialFile::Load(const std::string& path, std::string* error) {
  Json document;
  std::vector<std::shared_ptr<Material>> materials;
  if (!JsonParser::ParseFile(path, document, error) || !Read(document, path, materials, error)) {
    return false;
  }
  for (auto& material : materials) {
    // Copied first, because the pointer that owns the name is moved away in the next call.
    const std::string name = material->name;
    MaterialTable::Add(name, std::move(material));
  }
  return true;
}

bool MaterialFile::EnsureLoaded(std::string* error) {
  if (LoadedFolder() == DataFolder()) {
    return true;
  }
  // NOTE: tried once per folder even when it fails: the first load reports the problem, and a
  // check of the folder does not repeat it for every scene.
  LoadedFolder() = DataFolder();
  const std::string path = DataFolder() + "/materials.json";
  // The table is optional: a folder without the file counts as loaded.
  if (!DataFileExists(path)) {
    return true;
  }
  return Load(path, error);
}

}  // namespace sw
