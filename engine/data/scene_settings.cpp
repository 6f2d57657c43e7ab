#include "engine/data/scene_settings.h"

#include <map>
#include <vector>

#include "engine/render/render_settings.h"

namespace sw {
namespace {

constexpr int kLayerCount = 32;

struct Sections {
  std::map<std::string, SceneSettings::SectionReader, std::less<>> readers;
};

std::vector<std::string>& LayerNames() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> n(kLayerCount);
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

// "layers": {"7": "Tree", "6": "Wood"}: each layer and each name at most once.
bool ReadLayers(const Json& section, FieldReader& reader, SceneSettings::Apply& apply) {
  if (!section.is_object()) {
    return reader.Fail("an object of layer numbers to names, like {\"7\": \"Tree\"}", section);
  }
  std::vector<std::pair<int, std::string>> names;
  for (const auto& [key, value] : section.items()) {
    auto place = reader.At(key);
    int layer = -1;
    if (key.size() <= 2 && !key.empty() && key.find_first_not_of("0123456789") == key.npos) {
      layer = std::stoi(key);
    }
    if (layer < 0 || layer >= kLayerCount) {
      return reader.FailWith("a layer number from 0 to 31 as the key", "\"" + key + "\"");
    }
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
      return reader.Fail("a layer name", value);
    }
    const std::string& name = value.get_ref<const std::string&>();
    for (const auto& [other, otherName] : names) {
      if (otherName == name) {
        return reader.Fail("a name no other layer of this file has", value);
      }
    }
    names.emplace_back(layer, name);
  }
  apply = [names] {
    for (const auto& [layer, name] : names) {
      SceneSettings::SetLayerName(layer, name);
    }
  };
  return true;
}

// "render": {"ambientColor": [...], "fog": true, ...}: the members of RenderSettings.
bool ReadRender(const Json& section, FieldReader& reader, SceneSettings::Apply& apply) {
  if (!section.is_object()) {
    return reader.Fail("an object of render settings", section);
  }
  struct Values {
    Color ambientColor = RenderSettings::ambientColor;
    Color ambientGroundColor = RenderSettings::ambientGroundColor;
    float ambientIntensity = RenderSettings::ambientIntensity;
    Color skyColor = RenderSettings::skyColor;
    Color skyHorizonColor = RenderSettings::skyHorizonColor;
    bool fog = RenderSettings::fog;
    Color fogColor = RenderSettings::fogColor;
    float fogStart = RenderSettings::fogStart;
    float fogEnd = RenderSettings::fogEnd;
    float shadowDistance = RenderSettings::shadowDistance;
  };
  Values v;
  for (const auto& [key, value] : section.items()) {
    auto place = reader.At(key);
    reader.SetLimits({0.0, 1.0e5});
    bool ok = false;
    if (key == "ambientColor") {
      ok = FieldCodec<Color>::Read(value, v.ambientColor, reader);
    } else if (key == "ambientGroundColor") {
      ok = FieldCodec<Color>::Read(value, v.ambientGroundColor, reader);
    } else if (key == "ambientIntensity") {
      ok = FieldCodec<float>::Read(value, v.ambientIntensity, reader);
    } else if (key == "skyColor") {
      ok = FieldCodec<Color>::Read(value, v.skyColor, reader);
    } else if (key == "skyHorizonColor") {
      ok = FieldCodec<Color>::Read(value, v.skyHorizonColor, reader);
    } else if (key == "fog") {
      ok = FieldCodec<bool>::Read(value, v.fog, reader);
    } else if (key == "fogColor") {
      ok = FieldCodec<Color>::Read(value, v.fogColor, reader);
    } else if (key == "fogStart") {
      ok = FieldCodec<float>::Read(value, v.fogStart, reader);
    } else if (key == "fogEnd") {
      ok = FieldCodec<float>::Read(value, v.fogEnd, reader);
    } else if (key == "shadowDistance") {
      ok = FieldCodec<float>::Read(value, v.shadowDistance, reader);
    } else {
      return reader.FailWith(
          "one of \"ambientColor\", \"ambientGroundColor\", \"ambientIntensity\", \"skyColor\", "
          "\"skyHorizonColor\", \"fog\", \"fogColor\", \"fogStart\", \"fogEnd\", "
          "\"shadowDistance\"",
          "\"" + key + "\"");
    }
    if (!ok) {
      return false;
    }
  }
  apply = [v] {
    RenderSettings::ambientColor = v.ambientColor;
    RenderSettings::ambientGroundColor = v.ambientGroundColor;
    RenderSettings::ambientIntensity = v.ambientIntensity;
    RenderSettings::skyColor = v.skyColor;
    RenderSettings::skyHorizonColor = v.skyHorizonColor;
    RenderSettings::fog = v.fog;
    RenderSettings::fogColor = v.fogColor;
    RenderSettings::fogStart = v.fogStart;
    RenderSettings::fogEnd = v.fogEnd;
    RenderSettings::shadowDistance = v.shadowDistance;
  };
  return true;
}

Sections& TheSections() {
  static Sections sections = [] {
    Sections s;
    s.readers.emplace("layers", ReadLayers);
    s.readers.emplace("render", ReadRender);
    return s;
  }();
  return sections;
}

}  // namespace

void SceneSettings::AddSection(const std::string& name, SectionReader read) {
  TheSections().readers[name] = std::move(read);
}

const SceneSettings::SectionReader* SceneSettings::Find(std::string_view name) {
  const auto& readers = TheSections().readers;
  auto it = readers.find(name);
  return it == readers.end() ? nullptr : &it->second;
}

std::string SceneSettings::Names() {
  std::string names;
  for (const auto& [name, read] : TheSections().readers) {
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
  }
  return names;
}

int SceneSettings::LayerFromName(std::string_view name) {
  const std::vector<std::string>& names = LayerNames();
  for (int i = 0; i < kLayerCount; ++i) {
    if (!names[size_t(i)].empty() && names[size_t(i)] == name) {
      return i;
    }
  }
  return -1;
}

void SceneSettings::SetLayerName(int layer, const std::string& name) {
  std::vector<std::string>& names = LayerNames();
  if (layer < 0 || layer >= kLayerCount) {
    return;
  }
  // A name belongs to one layer: giving it to another takes it away from the first.
  for (std::string& other : names) {
    if (other == name) {
      other.clear();
    }
  }
  names[size_t(layer)] = name;
}

std::string SceneSettings::LayerName(int layer) {
  return layer >= 0 && layer < kLayerCount ? LayerNames()[size_t(layer)] : std::string();
}

}  // namespace sw
