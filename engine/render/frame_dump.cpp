/*
 * Writes one frame's camera, light, settings and draw items as JSON and reads them back, from
 * memory or from a file. ToJson and Parse are mirror images held together by key names: Parse
 * refuses a missing key, so a field added to one must be added to the other, and older dumps then
 * no longer load. Parse reads through Reader objects that remember a failure, so many fields are
 * read in a row and checked once. Load and Save add the file handling around the two.
 */
#include "engine/render/frame_dump.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace sw {
namespace {

using Json = nlohmann::json;

Json ToArray(const Vec3& v) {
  return Json::array({v.x, v.y, v.z});
}

// Reads the fields of one object, stopping at the first one missing or of the wrong kind; the
// message names its place as a JSON pointer.
class Reader {
 public:
  // Keeps a reference to the object and the error pointer, not copies, so the parsed document and
  // the error string must outlive the reader.
  Reader(const Json& object, std::string path, std::string* error)
      : _object(object), _path(std::move(path)), _error(error) {}

  bool ok() const { return _ok; }

  // The gate for the typed reads. Once something has failed it returns null without looking
  // further, so the first message of this reader stands. The pointer leads into the document and
  // is not owned.
  const Json* Field(const char* name) {
    if (!_ok) {
      return nullptr;
    }
    if (!_object.is_object()) {
      Fail("", "an object");
      return nullptr;
    }
    const auto it = _object.find(name);
    if (it == _object.end()) {
      Fail(name, "present");
      return nullptr;
    }
    return &*it;
  }

  // Returns 0 after a failure, which looks the same as a stored 0; only ok() tells them apart.
  float Number(const char* name) {
    const Json* j = Field(name);
    if (j == nullptr) {
      return 0.0f;
    }
    if (!j->is_number() || !std::isfinite(j->get<double>())) {
      Fail(name, "a finite number");
      return 0.0f;
    }
    return j->get<float>();
  }

  // Flags are stored as the numbers 1 and 0. A JSON true or false is not a number and is refused.
  bool Flag(const char* name) { return Number(name) != 0.0f; }

  // `out` must have room for `count` floats. The length must match exactly, and when an element is
  // bad the ones before it have already been written.
  void Floats(const char* name, float* out, size_t count) {
    const Json* j = Field(name);
    if (j == nullptr) {
      return;
    }
    if (!j->is_array() || j->size() != count) {
      Fail(name, "an array of " + std::to_string(count) + " numbers");
      return;
    }
    for (size_t i = 0; i < count; i++) {
      const Json& n = (*j)[i];
      if (!n.is_number() || !std::isfinite(n.get<double>())) {
        Fail(name, "an array of " + std::to_string(count) + " finite numbers");
        return;
      }
      out[i] = n.get<float>();
    }
  }

  // Fills the vector through the address of x, relying on x, y and z lying next to each other.
  Vec3 Triple(const char* name) {
    Vec3 v{0.0f};
    Floats(name, &v.x, 3);
    return v;
  }

  // The child takes over a failure of this reader, including a missing `name`, but its own later
  // failures do not come back here, so the caller has to check each child's ok(). A value that is
  // present but not an object is refused at the child's first read.
  Reader Object(const char* name) {
    const Json* j = Field(name);
    // Static because the child keeps a reference to it after this method returns.
    static const Json kNull;
    Reader child(j != nullptr ? *j : kNull, _path + "/" + name, _error);
    child._ok = _ok;
    return child;
  }

  // Always false.
  bool Fail(const std::string& name, const std::string& expected) {
    // Only the first failure writes a message, for example "/items/3/mesh must be the name of a
    // primitive". An empty name stands for the object itself.
    if (_ok && _error != nullptr) {
      *_error = (name.empty() ? _path : _path + "/" + name) + " must be " + expected;
    }
    _ok = false;
    return false;
  }

  const std::string& path() const { return _path; }

 private:
  const Json& _object;
  std::string _path;
  std::string* _error;
  bool _ok = true;
};

}  // namespace

std::string FrameDump::ToJson() const {
  Json items_ = Json::array();
  for (const Item& it : items) {
    Json m = Json::array();
    // Written column by column: model[c][r] lands at index c * 4 + r, so the translation takes
    // indices 12 to 14. Parse relies on the same order.
    for (int c = 0; c < 4; c++) {
      for (int r = 0; r < 4; r++) {
        m.push_back(it.model[c][r]);
      }
    }
    // A braced list becomes a JSON object only because each entry is a pair that starts with a
    // string; keep that shape when adding a field. The mesh is stored by name, which Parse must be
    // able to turn back with PrimitiveFromName.
    items_.push_back({{"mesh", PrimitiveName(it.mesh)},
                      {"m", std::move(m)},
                      {"color", Json::array({it.color.r, it.color.g, it.color.b, it.color.a})},
                      {"smooth", it.smoothness},
                      {"unlit", it.unlit ? 1 : 0},
                      {"receive", it.receiveShadows ? 1 : 0},
                      {"cast", it.castShadows ? 1 : 0},
                      {"transparent", it.transparent ? 1 : 0},
                      {"instanced", it.instanced ? 1 : 0}});
  }
  // The library writes NaN and infinity as null, which Parse then refuses as not a finite number.
  const Json j = {{"frame", frame},
                  {"camera",
                   {{"position", ToArray(cameraPosition)},
                    {"forward", ToArray(cameraForward)},
                    {"up", ToArray(cameraUp)},
                    {"vfov", verticalFov},
                    {"near", nearClip},
                    {"far", farClip},
                    {"sky", sky ? 1 : 0},
                    {"background", ToArray(background)}}},
                  {"light",
                   {{"direction", ToArray(lightDirection)},
                    {"color", ToArray(lightColor)},
                    {"intensity", lightIntensity},
                    {"shadowStrength", shadowStrength},
                    {"shadows", shadows ? 1 : 0}}},
                  {"settings",
                   {{"ambient", ToArray(ambient)},
                    {"ambientGround", ToArray(ambientGround)},
                    {"ambientIntensity", ambientIntensity},
                    {"sky", ToArray(skyColor)},
                    {"horizon", ToArray(horizonColor)},
                    {"fog", fog ? 1 : 0},
                    {"fogColor", ToArray(fogColor)},
                    {"fogStart", fogStart},
                    {"fogEnd", fogEnd},
                    {"shadowDistance", shadowDistance},
                    {"shadowMapSize", shadowMapSize},
                    {"msaa", msaa}}},
                  {"items", std::move(items_)}};
  // Without an indent argument the whole dump is a single line, closed by the newline.
  return j.dump() + "\n";
}

// Fills a local dump and hands it over at the very end, so `dump` is unchanged when this returns
// false. `error` may be null.
bool FrameDump::Parse(std::string_view json, FrameDump& dump, std::string* error) {
  // The last argument turns exceptions off; bad text gives a discarded value instead.
  const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded()) {
    if (error != nullptr) {
      *error = "not valid JSON";
    }
    return false;
  }
  FrameDump d;
  Reader top(root, "", error);
  d.frame = static_cast<long>(top.Number("frame"));
  Reader camera = top.Object("camera");
  d.cameraPosition = camera.Triple("position");
  d.cameraForward = camera.Triple("forward");
  d.cameraUp = camera.Triple("up");
  d.verticalFov = camera.Number("vfov");
  d.nearClip = camera.Number("near");
  d.farClip = camera.Number("far");
  d.sky = camera.Flag("sky");
  d.background = camera.Triple("background");
  Reader light = top.Object("light");
  d.lightDirection = light.Triple("direction");
  d.lightColor = light.Triple("color");
  d.lightIntensity = light.Number("intensity");
  d.shadowStrength = light.Number("shadowStrength");
  d.shadows = light.Flag("shadows");
  Reader s = top.Object("settings");
  d.ambient = s.Triple("ambient");
  d.ambientGround = s.Triple("ambientGround");
  d.ambientIntensity = s.Number("ambientIntensity");
  d.skyColor = s.Triple("sky");
  d.horizonColor = s.Triple("horizon");
  d.fog = s.Flag("fog");
  d.fogColor = s.Triple("fogColor");
  d.fogStart = s.Number("fogStart");
  d.fogEnd = s.Number("fogEnd");
  d.shadowDistance = s.Number("shadowDistance");
  d.shadowMapSize = static_cast<int>(s.Number("shadowMapSize"));
  d.msaa = static_cast<int>(s.Number("msaa"));
  // This covers the top reader as well: a missing "frame" marks it failed before the three
  // children are made, and they take that over. The checks below can therefore rely on each value
  // having been read.
  if (!camera.ok() || !light.ok() || !s.ok()) {
    return false;
  }
  // A vector of almost no length gives no direction to look or shine along.
  if (glm::length(d.cameraForward) < 1e-6f || glm::length(d.cameraUp) < 1e-6f ||
      glm::length(d.lightDirection) < 1e-6f) {
    return top.Fail("camera", "given with a forward, up and light direction of some length");
  }
  // Equal planes fail as well as swapped ones, since far must be strictly greater than near.
  if (!(d.nearClip > 0.0f && d.farClip > d.nearClip && d.verticalFov > 0.0f &&
        d.verticalFov < 180.0f)) {
    return top.Fail("camera", "given with 0 < near < far and 0 < vfov < 180");
  }
  // Both values were cut to whole numbers above, so an msaa of 1.9 is checked, and kept, as 1.
  if (d.shadowMapSize < 0 || d.shadowMapSize > 8192 || d.msaa < 1 || d.msaa > 16) {
    return top.Fail("settings", "given with a shadowMapSize of 0 to 8192 and msaa of 1 to 16");
  }
  const Json* items = top.Field("items");
  if (items == nullptr) {
    return false;
  }
  if (!items->is_array()) {
    return top.Fail("items", "an array");
  }
  d.items.reserve(items->size());
  for (size_t i = 0; i < items->size(); i++) {
    // The index in the path lets a message point at the item, such as "/items/2/color".
    Reader r((*items)[i], "/items/" + std::to_string(i), error);
    Item& it = d.items.emplace_back();
    const Json* mesh = r.Field("mesh");
    // A null here means that Field has already recorded the failure.
    if (mesh != nullptr &&
        (!mesh->is_string() || !PrimitiveFromName(mesh->get<std::string>(), it.mesh))) {
      r.Fail("mesh", "the name of a primitive");
    }
    // Stays all zero if the read fails; the item is then thrown away with the whole dump.
    float m[16] = {};
    r.Floats("m", m, 16);
    for (int c = 0; c < 4; c++) {
      for (int k = 0; k < 4; k++) {
        it.model[c][k] = m[c * 4 + k];
      }
    }
    // Writes four floats starting at x, the same order as the r, g, b, a that ToJson puts out.
    r.Floats("color", &it.color.x, 4);
    it.smoothness = r.Number("smooth");
    it.unlit = r.Flag("unlit");
    it.receiveShadows = r.Flag("receive");
    it.castShadows = r.Flag("cast");
    it.transparent = r.Flag("transparent");
    it.instanced = r.Flag("instanced");
    // One check after all the reads is enough, because a failed reader skips the rest. The first
    // bad item ends the parse.
    if (!r.ok()) {
      return false;
    }
  }
  dump = std::move(d);
  return true;
}

bool FrameDump::Load(const std::string& path, FrameDump& dump, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) {
      *error = "cannot read " + path;
    }
    return false;
  }
  std::ostringstream text;
  // An empty file gives empty text, which Parse refuses as not valid JSON.
  text << in.rdbuf();
  // Collected locally so that the path can be put in front, and so that `error` may be null.
  std::string message;
  if (!Parse(text.str(), dump, &message)) {
    if (error != nullptr) {
      *error = path + ": " + message;
    }
    return false;
  }
  return true;
}

// The temporary name is the target's with ".part" added, so both lie in the same folder and the
// rename does not cross file systems. Two saves to the same path at once would share that
// temporary file.
bool FrameDump::Save(const std::string& path, std::string* error) const {
  // Written beside the target and renamed over it, so that a failed write never leaves half a
  // dump under the name asked for.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << ToJson();
    // Buffered output may fail only when it is pushed out, so the flush must come before the
    // check. The check also catches a file that could not be opened, since the stream stays failed
    // from then on.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      if (error != nullptr) {
        *error = "cannot write " + path;
      }
      return false;
    }
  }
  // The inner block has ended, so the stream is closed before the rename. On failure the temporary
  // file is removed and whatever stood at `path` is left alone.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    if (error != nullptr) {
      *error = "cannot write " + path;
    }
    return false;
  }
  return true;
}

}  // namespace sw
