#include "engine/fx/particle_effect.h"

#include "engine/data/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace sw {
namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
  return false;
}

bool ReadRange(const nlohmann::json& e, const char* key, ParticleEffect::Range& out,
               const std::string& at, std::string* error) {
  if (!e.contains(key)) {
    return true;
  }
  const auto& v = e[key];
  if (v.is_number()) {
    out = {v.get<float>(), v.get<float>()};
    return true;
  }
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
      v[0].get<float>() <= v[1].get<float>()) {
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }
  return Fail(error, at + "/" + key + ": expected a number or [min, max] with min <= max");
}

bool ReadVec3(const nlohmann::json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3 ||
      !std::all_of(v.begin(), v.end(), [](const auto& x) { return x.is_number(); })) {
    return false;
  }
  out = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  return true;
}

bool ReadEmitter(const nlohmann::json& e, const std::string& at, ParticleEffect::Emitter& out,
                 std::string* error) {
  if (!e.is_object()) {
    return Fail(error, at + ": expected an emitter object");
  }
  if (e.contains("shape") &&
      (!e["shape"].is_string() || !PrimitiveFromName(e["shape"].get<std::string>(), out.shape))) {
    return Fail(error, at + "/shape: expected a primitive name (box, sphere, cone, ...)");
  }
  out.count = e.value("count", out.count);
  out.rate = e.value("rate", out.rate);
  out.duration = e.value("duration", out.duration);
  out.delay = e.value("delay", out.delay);
  out.spread = std::clamp(e.value("spread", out.spread), 0.0f, 180.0f);
  out.radius = e.value("radius", out.radius);
  out.ring = e.value("ring", out.ring);
  out.radial = e.value("radial", out.radial);
  out.gravity = e.value("gravity", out.gravity);
  out.drag = e.value("drag", out.drag);
  out.faceCamera = e.value("faceCamera", out.faceCamera);
  if (out.count < 0 || out.rate < 0.0f || out.duration < 0.0f || out.delay < 0.0f) {
    return Fail(error, at + ": count, rate, duration and delay must not be negative");
  }
  if (!ReadRange(e, "lifetime", out.lifetime, at, error) ||
      !ReadRange(e, "speed", out.speed, at, error) || !ReadRange(e, "size", out.size, at, error) ||
      !ReadRange(e, "spin", out.spin, at, error)) {
    return false;
  }
  if (out.lifetime.min <= 0.0f) {
    return Fail(error, at + "/lifetime: must be above 0");
  }
  const std::pair<const char*, Vec3*> vectors[] = {{"direction", &out.direction},
                                                   {"offset", &out.offset},
                                                   {"scale", &out.scale},
                                                   {"drift", &out.drift}};
  for (const auto& [key, target] : vectors) {
    if (e.contains(key) && !ReadVec3(e[key], *target)) {
      return Fail(error, at + "/" + key + ": expected [x, y, z]");
    }
  }
  if (e.contains("rotation")) {
    Vec3 euler{0.0f};
    if (!ReadVec3(e["rotation"], euler)) {
      return Fail(error, at + "/rotation: expected [x, y, z] in degrees");
    }
    out.rotation = math::Euler(euler);
  }
  if (glm::dot(out.direction, out.direction) < 1e-12f) {
    return Fail(error, at + "/direction: must not be zero");
  }
  out.direction = glm::normalize(out.direction);
  if (e.contains("points")) {
    for (const auto& p : e["points"]) {
      Vec3 point{0.0f};
      if (!ReadVec3(p, point)) {
        return Fail(error, at + "/points: expected a list of [x, y, z]");
      }
      out.points.push_back(point);
    }
  }
  if (e.contains("sizeOverLife")) {
    const auto& s = e["sizeOverLife"];
    if (!s.is_array() || s.empty() ||
        !std::all_of(s.begin(), s.end(), [](const auto& x) { return x.is_number(); })) {
      return Fail(error, at + "/sizeOverLife: expected a list of numbers");
    }
    out.sizeOverLife = s.get<std::vector<float>>();
  }
  const bool unlit = e.value("unlit", false);
  const auto colors = e.value("colors", nlohmann::json::array({{1, 1, 1}}));
  for (const auto& c : colors) {
    if (!c.is_array() || (c.size() != 3 && c.size() != 4) ||
        !std::all_of(c.begin(), c.end(), [](const auto& x) { return x.is_number(); })) {
      return Fail(error, at + "/colors: expected a list of [r, g, b] or [r, g, b, a]");
    }
    auto material = std::make_shared<Material>();
    material->color = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                       c.size() == 4 ? c[3].get<float>() : 1.0f};
    material->unlit = unlit;
    material->transparent = material->color.a < 1.0f;
    out.colors.push_back(std::move(material));
  }
  if (out.colors.empty()) {
    return Fail(error, at + "/colors: expected at least one colour");
  }
  return true;
}

}  // namespace

int ParticleEffect::Emitter::Capacity() const {
  const int burst = points.empty() ? count : static_cast<int>(points.size());
  // A stream keeps at most rate × the longest life alive, and never more than it emits.
  const int stream =
      rate > 0.0f ? static_cast<int>(std::ceil(rate * std::min(duration, lifetime.max))) + 1 : 0;
  return burst + stream;
}

float ParticleEffect::Emitter::SizeAt(float fraction) const {
  if (sizeOverLife.size() == 1) {
    return sizeOverLife[0];
  }
  const float scaled = math::Clamp01(fraction) * static_cast<float>(sizeOverLife.size() - 1);
  const size_t i = std::min(static_cast<size_t>(scaled), sizeOverLife.size() - 2);
  const float t = scaled - static_cast<float>(i);
  return sizeOverLife[i] + (sizeOverLife[i + 1] - sizeOverLife[i]) * t;
}

std::shared_ptr<const ParticleEffect> ParticleEffect::Load(const std::string& path,
                                                           std::string* error) {
  // NOTE: descriptions are read once per process and shared; the handful of effects stay loaded.
  static std::map<std::string, std::shared_ptr<const ParticleEffect>> cache;
  const std::string full = !path.empty() && path[0] == '/' ? path : DataFolder() + "/" + path;
  if (auto found = cache.find(full); found != cache.end()) {
    return found->second;
  }
  std::ifstream in(full);
  if (!in) {
    Fail(error, full + ": cannot open the file");
    return nullptr;
  }
  const auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    Fail(error, full + ": not valid JSON");
    return nullptr;
  }
  auto effect = std::make_shared<ParticleEffect>();
  if (!effect->Read(j, full, error)) {
    return nullptr;
  }
  cache[full] = effect;
  return effect;
}

bool ParticleEffect::Read(const nlohmann::json& j, const std::string& name, std::string* error) {
  if (!j.is_object() || !j.contains("emitters") || !j["emitters"].is_array() ||
      j["emitters"].empty()) {
    return Fail(error, name + ": /emitters: expected a list of emitters");
  }
  const std::string space = j.value("space", "world");
  if (space != "world" && space != "local") {
    return Fail(error, name + ": /space: expected \"world\" or \"local\"");
  }
  _localSpace = space == "local";
  _emitters.clear();
  for (size_t i = 0; i < j["emitters"].size(); ++i) {
    Emitter emitter;
    if (!ReadEmitter(j["emitters"][i], name + ": /emitters/" + std::to_string(i), emitter, error)) {
      return false;
    }
    _emitters.push_back(std::move(emitter));
  }
  return true;
}

float ParticleEffect::Length() const {
  float length = 0.0f;
  for (const Emitter& e : _emitters) {
    length = std::max(length, e.delay + e.duration + e.lifetime.max);
  }
  return length;
}

}  // namespace sw
