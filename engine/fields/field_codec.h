#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/fields/template_ref.h"
#include "engine/math/math.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace sw {

using Json = nlohmann::json;

// Bounds a designer's number must keep, beyond being finite and fitting its type. A field's
// declaration may narrow them (a radius is never negative); each element of a vector or list
// obeys the same bounds.
struct FieldLimits {
  double min = -1.0e9;
  double max = 1.0e9;
};

// What a codec sees while it reads one value of a data file: the place being read (kept as a
// JSON pointer for messages), the first problem found, and the lookups that need the loader
// (objects of the same file by path, template files). The loader makes one per file it reads.
class FieldReader {
 public:
  virtual ~FieldReader() = default;

  // Records what was expected at the current place and what was found there; only the first
  // problem is kept. Returns false, so that a codec can `return reader.Fail(...)`.
  bool Fail(std::string_view expected, const Json& found);
  bool FailWith(std::string_view expected, std::string_view found);
  bool failed() const { return _failed; }
  // "<file>: at <pointer>: expected <expected>, found <found>".
  std::string Message() const;

  // The current place as a JSON pointer ("/objects/0/components/1/center").
  std::string Pointer() const;
  // Moves the current place into a member or an element for the life of the returned guard.
  class Place {
   public:
    Place(FieldReader& reader, std::string token);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

   private:
    FieldReader& _reader;
  };
  [[nodiscard]] Place At(std::string_view key) { return Place(*this, std::string(key)); }
  [[nodiscard]] Place At(size_t index) { return Place(*this, std::to_string(index)); }
  // The loader reads some values after the whole file is built and comes back to their place.
  const std::vector<std::string>& place() const { return _place; }
  void SetPlace(std::vector<std::string> place) { _place = std::move(place); }

  // The number bounds of the field being read.
  const FieldLimits& limits() const { return _limits; }
  void SetLimits(const FieldLimits& limits) { _limits = limits; }

  // The object at a path of names inside the file being read, or nullptr. Every object of the
  // file exists by the time fields are read, so a field may point forward.
  virtual GameObject* FindObject(std::string_view path) = 0;
  // The root of a template file (loaded on first use, then cached), or nullptr after a Fail.
  virtual GameObject* FindTemplate(std::string_view path) = 0;
  // The physics layer of a name, the file's own layer names included, or -1 (the scene
  // loader's reader knows the layers; a plain file has none).
  virtual int FindLayer(std::string_view name);
  // The scene the file is being built for, whose registries (its sounds) a codec may look names
  // up in, or nullptr (a plain file has none).
  virtual Scene* scene() { return nullptr; }

  const std::string& file() const { return _file; }

 protected:
  explicit FieldReader(std::string file) : _file(std::move(file)) {}
  // Takes over the first problem of another reader (a template read on behalf of this file).
  void Adopt(const FieldReader& other);

 private:
  std::string _file;
  std::vector<std::string> _place;
  bool _failed = false;
  std::string _expected;
  std::string _found;
  std::string _failedAt;
  std::string _failedFile;
  FieldLimits _limits;
};

// A short description of a JSON value for messages: `"abc"`, `12`, `[1,2]`, or `an object` and
// `an array` when it is long.
std::string DescribeJson(const Json& value);

// Names of an enumeration's values in data files. An enum is usable as a field once its names
// are registered, for example in the .cpp that declares the component that uses it:
//   sw::EnumNames<Side>::Register({{"left", Side::Left}, {"right", Side::Right}});
template <class E>
class EnumNames {
 public:
  static void Register(std::initializer_list<std::pair<std::string_view, E>> names) {
    for (const auto& [name, value] : names) {
      Entries().emplace_back(std::string(name), value);
    }
  }
  static const E* Find(std::string_view name) {
    for (const auto& [n, value] : Entries()) {
      if (n == name) {
        return &value;
      }
    }
    return nullptr;
  }
  static std::string List() {
    std::string list;
    for (const auto& [n, value] : Entries()) {
      list += (list.empty() ? "\"" : ", \"") + n + "\"";
    }
    return list;
  }

 private:
  static std::vector<std::pair<std::string, E>>& Entries() {
    static std::vector<std::pair<std::string, E>> entries;
    return entries;
  }
};

// How a field type is read from a data file. `Read` fills `out` or calls reader.Fail and returns
// false; it never throws and never trusts the input. A module makes its own type usable as a
// field by specialising FieldCodec for it after including this header.
//
// The primary template reads enumerations by their registered names.
template <class F>
struct FieldCodec {
  static_assert(std::is_enum_v<F>, "this field type has no FieldCodec specialisation");
  static bool Read(const Json& j, F& out, FieldReader& reader) {
    if (!j.is_string()) {
      return reader.Fail("one of " + EnumNames<F>::List(), j);
    }
    const F* value = EnumNames<F>::Find(j.get_ref<const std::string&>());
    if (value == nullptr) {
      return reader.Fail("one of " + EnumNames<F>::List(), j);
    }
    out = *value;
    return true;
  }
};

// Reads a number of a real type within the reader's limits.
bool ReadNumber(const Json& j, double& out, FieldReader& reader);

template <>
struct FieldCodec<bool> {
  static bool Read(const Json& j, bool& out, FieldReader& reader);
};
template <>
struct FieldCodec<int> {
  static bool Read(const Json& j, int& out, FieldReader& reader);
};
template <>
struct FieldCodec<float> {
  static bool Read(const Json& j, float& out, FieldReader& reader);
};
template <>
struct FieldCodec<std::string> {
  static bool Read(const Json& j, std::string& out, FieldReader& reader);
};
// [x, y].
template <>
struct FieldCodec<Vec2> {
  static bool Read(const Json& j, Vec2& out, FieldReader& reader);
};
// [x, y, z].
template <>
struct FieldCodec<Vec3> {
  static bool Read(const Json& j, Vec3& out, FieldReader& reader);
};
// [r, g, b] or [r, g, b, a] with each part in [0, 1], or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  static bool Read(const Json& j, Color& out, FieldReader& reader);
};
// A template file, relative to the data folder.
template <>
struct FieldCodec<TemplateRef> {
  static bool Read(const Json& j, TemplateRef& out, FieldReader& reader);
};

// A list of values, each read by its own codec.
template <class X>
struct FieldCodec<std::vector<X>> {
  static bool Read(const Json& j, std::vector<X>& out, FieldReader& reader) {
    if (!j.is_array()) {
      return reader.Fail("an array", j);
    }
    std::vector<X> values(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      auto place = reader.At(i);
      if (!FieldCodec<X>::Read(j[i], values[i], reader)) {
        return false;
      }
    }
    out = std::move(values);
    return true;
  }
};

// An array of exactly N values.
template <class X, size_t N>
struct FieldCodec<std::array<X, N>> {
  static bool Read(const Json& j, std::array<X, N>& out, FieldReader& reader) {
    if (!j.is_array() || j.size() != N) {
      return reader.Fail("an array of " + std::to_string(N) + " values", j);
    }
    std::array<X, N> values{};
    for (size_t i = 0; i < N; ++i) {
      auto place = reader.At(i);
      if (!FieldCodec<X>::Read(j[i], values[i], reader)) {
        return false;
      }
    }
    out = values;
    return true;
  }
};

// Reads the object named by a path inside the same file; null gives no object.
bool ReadObjectPath(const Json& j, GameObject*& out, FieldReader& reader);

// An object of the same file, by path: "Body/Head/NameAnchor", or null.
template <>
struct FieldCodec<Ref<GameObject>> {
  static bool Read(const Json& j, Ref<GameObject>& out, FieldReader& reader) {
    GameObject* target = nullptr;
    if (!ReadObjectPath(j, target, reader)) {
      return false;
    }
    out = target;
    return true;
  }
};

// A component of an object of the same file: the first component of type T on the object at
// the path, or null.
template <class T>
requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
  static bool Read(const Json& j, Ref<T>& out, FieldReader& reader) {
    GameObject* target = nullptr;
    if (!ReadObjectPath(j, target, reader)) {
      return false;
    }
    if (target == nullptr) {
      out = nullptr;
      return true;
    }
    T* component = target->GetComponent<T>();
    if (component == nullptr) {
      return reader.Fail("an object with a " + ComponentRegistry::Ensure<T>().name, j);
    }
    out = component;
    return true;
  }
};

}  // namespace sw
