#pragma once

#include "engine/fields/field_codec.h"

#include <string>
#include <string_view>

namespace sw {

// The reader of a data file that holds no objects (an animation clip, a controller, an effect):
// the same codecs, limits and one-line messages as the scene loader's, without object paths or
// templates.
class DocumentReader final : public FieldReader {
 public:
  explicit DocumentReader(std::string file) : FieldReader(std::move(file)) {}

  GameObject* FindObject(std::string_view /*path*/) override { return nullptr; }
  GameObject* FindTemplate(std::string_view path) override {
    FailWith("no template reference in this kind of file", "\"" + std::string(path) + "\"");
    return nullptr;
  }

  // Reads `key` of `object` into `out` when it is there; a missing key leaves `out` as it was.
  template <class T>
  bool Optional(const Json& object, std::string_view key, T& out, FieldLimits limits = {}) {
    const auto it = object.find(std::string(key));
    if (it == object.end()) {
      return true;
    }
    auto place = At(key);
    SetLimits(limits);
    return FieldCodec<T>::Read(*it, out, *this);
  }
  // The same for a key the file must have.
  template <class T>
  bool Required(const Json& object, std::string_view key, T& out, FieldLimits limits = {}) {
    if (!object.contains(std::string(key))) {
      return FailWith("the key \"" + std::string(key) + "\"", "an object without it");
    }
    return Optional(object, key, out, limits);
  }

  // Fails with the first problem's message in `error`.
  bool Report(std::string* error) const {
    if (error != nullptr) {
      *error = Message();
    }
    return false;
  }
};

}  // namespace sw
