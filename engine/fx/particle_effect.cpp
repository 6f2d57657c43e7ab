/*
 * Turns an effect's JSON into checked emitter settings and answers questions about them: how many
 * particles to make room for, how large one is at a given age, how long a play lasts. Load passes
 * Read to ReadDataAsset as a callback, and Read sends each entry of the list through ReadEmitter.
 * Problems are put into one DocumentReader, and Read hands them to the caller through Report. The
 * effect's own members change only after every emitter has passed.
 */
#include "engine/fx/particle_effect.h"

#include "engine/fields/asset_cache.h"
#include "engine/fields/data_folder.h"
#include "engine/fields/document_reader.h"
#include "engine/fields/json_parser.h"
#include "engine/render/render_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace sw {
namespace {

constexpr size_t kMaxEmitters = 64;
constexpr size_t kMaxList = 10000;  // points, colours, size factors
constexpr FieldLimits kCount{0.0, 10000.0};
constexpr FieldLimits kSeconds{0.0, 600.0};
// The lower end is above zero because a particle's age is divided by its life.
constexpr FieldLimits kLife{1.0e-4, 60.0};
constexpr FieldLimits kDistance{-1.0e4, 1.0e4};
constexpr FieldLimits kScalar{0.0, 1.0e4};

// Takes a single number or a pair: 3 becomes {3, 3}, [2, 4] becomes {2, 4}, and [4, 2] is refused.
// A missing key keeps the default already in the range.
bool ReadRange(const nlohmann::json& e, const char* key, ParticleEffect::Range& out,
               FieldLimits limits, DocumentReader& reader) {
  if (!e.contains(key)) {
    return true;
  }
  const auto& v = e[key];
  if (v.is_number()) {
    float value = 0.0f;
    if (!reader.Optional(e, key, value, limits)) {
      return false;
    }
    out = {value, value};
    return true;
  }
  std::array<float, 2> range{};
  if (!reader.Optional(e, key, range, limits)) {
    return false;
  }
  if (range[0] > range[1]) {
    auto place = reader.At(key);
    return reader.Fail("[min, max] with min <= max", v);
  }
  out = {range[0], range[1]};
  return true;
}

template <class T>
bool ReadList(const nlohmann::json& e, const char* key, std::vector<T>& out, FieldLimits limits,
              DocumentReader& reader) {
  // The length is checked before the entries are converted, so an oversized list is refused
  // without being copied.
  if (e.contains(key) && (!e[key].is_array() || e[key].size() > kMaxList)) {
    auto place = reader.At(key);
    return reader.Fail("an array of at most " + std::to_string(kMaxList) + " entries", e[key]);
  }
  return reader.Optional(e, key, out, limits);
}

bool ReadEmitter(const nlohmann::json& e, ParticleEffect::Emitter& out, DocumentReader& reader) {
  if (!e.is_object()) {
    return reader.Fail("an emitter object", e);
  }
  if (e.contains("shape")) {
    auto place = reader.At("shape");
    if (!FieldCodec<Primitive>::Read(e["shape"], out.shape, reader)) {
      return false;
    }
  }
  // These three are read into locals because the emitter stores them in another form: the Euler
  // degrees as a quaternion, the colours and the unlit flag as materials.
  Vec3 rotation{0.0f};
  bool unlit = false;
  std::vector<Color> colors;
  if (!reader.Optional(e, "count", out.count, kCount) ||
      !reader.Optional(e, "rate", out.rate, kCount) ||
      !reader.Optional(e, "duration", out.duration, kSeconds) ||
      !reader.Optional(e, "delay", out.delay, kSeconds) ||
      !reader.Optional(e, "spread", out.spread, {-1.0e4, 1.0e4}) ||
      !reader.Optional(e, "radius", out.radius, kScalar) || !reader.Optional(e, "ring", out.ring) ||
      !reader.Optional(e, "radial", out.radial) ||
      !reader.Optional(e, "gravity", out.gravity, kDistance) ||
      !reader.Optional(e, "drag", out.drag, kScalar) ||
      !reader.Optional(e, "faceCamera", out.faceCamera) ||
      !ReadRange(e, "lifetime", out.lifetime, kLife, reader) ||
      !ReadRange(e, "speed", out.speed, kDistance, reader) ||
      !ReadRange(e, "size", out.size, kScalar, reader) ||
      !ReadRange(e, "spin", out.spin, {-1.0e5, 1.0e5}, reader) ||
      !reader.Optional(e, "direction", out.direction, kDistance) ||
      !reader.Optional(e, "offset", out.offset, kDistance) ||
      !reader.Optional(e, "scale", out.scale, kDistance) ||
      !reader.Optional(e, "drift", out.drift, kDistance) ||
      !reader.Optional(e, "rotation", rotation, {-1.0e5, 1.0e5}) ||
      !ReadList(e, "points", out.points, kDistance, reader) ||
      !ReadList(e, "sizeOverLife", out.sizeOverLife, kScalar, reader) ||
      !ReadList(e, "colors", colors, {}, reader) || !reader.Optional(e, "unlit", unlit)) {
    return false;
  }
  // Above 180 the cosine used for the cone would come back up: 360 would act like 0 and give no
  // spread at all.
  out.spread = std::clamp(out.spread, 0.0f, 180.0f);
  out.rotation = math::Euler(rotation);
  // The squared length is compared, so a vector shorter than 1e-6 counts as zero and is never
  // normalized. The default direction passes, so the key is there whenever this fails.
  if (glm::dot(out.direction, out.direction) < 1e-12f) {
    auto place = reader.At("direction");
    return reader.Fail("a direction that is not zero", e["direction"]);
  }
  // RandomDirection needs a unit axis. The length written in the file is lost; how fast a particle
  // flies comes from the speed range alone.
  out.direction = glm::normalize(out.direction);
  // SizeAt relies on at least one entry. A missing key keeps the default single 1, so this catches
  // an explicit empty list.
  if (out.sizeOverLife.empty()) {
    auto place = reader.At("sizeOverLife");
    return reader.FailWith("a list of at least one number", "[]");
  }
  // No key means one opaque white, while an explicit empty list is refused below: Emit picks a
  // colour by index and needs one to pick.
  if (!e.contains("colors")) {
    colors = {Color{1.0f, 1.0f, 1.0f, 1.0f}};
  }
  if (colors.empty()) {
    auto place = reader.At("colors");
    return reader.FailWith("at least one colour", "[]");
  }
  // The order is kept, since a particle stores its colour as an index into this list. An alpha
  // below 1 makes the material transparent.
  for (const Color& color : colors) {
    auto material = std::make_shared<Material>();
    material->color = color;
    material->unlit = unlit;
    material->transparent = material->color.a < 1.0f;
    out.colors.push_back(std::move(material));
  }
  return true;
}

}  // namespace

int ParticleEffect::Emitter::Capacity() const {
  // Points replace the count: three points give a burst of 3 whatever the count says. For a count
  // of 12, rate 10, duration 2 and longest life 0.75, the stream is ceil(7.5) + 1 = 9 and the sum
  // 21.
  const int burst = points.empty() ? count : static_cast<int>(points.size());
  // A stream keeps at most rate × the longest life alive, and never more than it emits.
  const int stream =
      rate > 0.0f ? static_cast<int>(std::ceil(rate * std::min(duration, lifetime.max))) + 1 : 0;
  return burst + stream;
}

float ParticleEffect::Emitter::SizeAt(float fraction) const {
  // A single factor has no neighbour to blend with, and size() - 2 below would wrap around.
  if (sizeOverLife.size() == 1) {
    return sizeOverLife[0];
  }
  // With factors [1, 1, 0] and fraction 0.75, scaled is 1.5, so i is 1, t is 0.5 and the result
  // 0.5. At fraction 1 the index is held at 1 and t becomes 1, which gives the last factor without
  // reading past the end.
  const float scaled = math::Clamp01(fraction) * static_cast<float>(sizeOverLife.size() - 1);
  const size_t i = std::min(static_cast<size_t>(scaled), sizeOverLife.size() - 2);
  const float t = scaled - static_cast<float>(i);
  return sizeOverLife[i] + (sizeOverLife[i + 1] - sizeOverLife[i]) * t;
}

std::shared_ptr<const ParticleEffect> ParticleEffect::Load(const std::string& path,
                                                           std::string* error) {
  return ReadDataAsset<ParticleEffect>(
      path, "an effect file",
      [](ParticleEffect& effect, const nlohmann::json& j, const std::string& full,
         std::string* message) { return effect.Read(j, full, message); },
      error);
}

bool ParticleEffect::Read(const nlohmann::json& j, const std::string& name, std::string* error) {
  DocumentReader reader(name);
  if (!j.is_object()) {
    reader.Fail("an effect: an object with \"emitters\"", j);
    return reader.Report(error);
  }
  std::string space = "world";
  if (!reader.Optional(j, "space", space)) {
    return reader.Report(error);
  }
  if (space != "world" && space != "local") {
    auto place = reader.At("space");
    reader.Fail("\"world\" or \"local\"", j["space"]);
    return reader.Report(error);
  }
  // This place stays in force until the function returns, and the loop adds the index, so a
  // problem inside an emitter is reported under its own entry.
  auto place = reader.At("emitters");
  if (!j.contains("emitters") || !j["emitters"].is_array() || j["emitters"].empty() ||
      j["emitters"].size() > kMaxEmitters) {
    reader.Fail("a list of 1 to " + std::to_string(kMaxEmitters) + " emitters",
                j.contains("emitters") ? j["emitters"] : nlohmann::json());
    return reader.Report(error);
  }
  std::vector<Emitter> emitters;
  for (size_t i = 0; i < j["emitters"].size(); ++i) {
    auto emitterPlace = reader.At(i);
    Emitter emitter;
    if (!ReadEmitter(j["emitters"][i], emitter, reader)) {
      return reader.Report(error);
    }
    emitters.push_back(std::move(emitter));
  }
  // Reached only when the whole document is good, so a failed Read leaves the earlier contents
  // alone.
  _localSpace = space == "local";
  _emitters = std::move(emitters);
  return true;
}

float ParticleEffect::Length() const {
  float length = 0.0f;
  for (const Emitter& e : _emitters) {
    // The last particle may be thrown as the stream ends and live the longest life: delay 1,
    // duration 2 and life 0.8 give 3.8 seconds.
    length = std::max(length, e.delay + e.duration + e.lifetime.max);
  }
  return length;
}

}  // namespace sw
