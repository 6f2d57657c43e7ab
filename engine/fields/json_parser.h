#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace sw {

// Reads data files into JSON values, stricter than plain JSON: a key may appear once per object,
// nesting is bounded (so that nothing after it recurses without end) and so is the file's size.
// A problem gives one message: the file, then the line and column or the JSON pointer.
class JsonParser {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kMaxFileBytes = 16u << 20;

  static bool Parse(std::string_view text, const std::string& file, nlohmann::json& out,
                    std::string* error);
  // Reads a data file (see ReadDataFile: from the data archive, or through SDL, so that packaged
  // assets work too) and parses it.
  static bool ParseFile(const std::string& path, nlohmann::json& out, std::string* error);
  static bool ReadFile(const std::string& path, std::string& text, std::string* error);
};

}  // namespace sw
