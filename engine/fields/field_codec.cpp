/*
 * Turns JSON values into engine field types and keeps the first problem met as a one-line message.
 * The reader passed along carries the current place, the number limits and that first failure. A
 * codec checks the value's kind and range, enters a place for each array element it reads, and
 * writes its output only once the whole value is accepted, so a failed read leaves the caller's
 * value as it was. On failure it returns false, and callers pass that straight up.
 */
#include "engine/fields/field_codec.h"

#include <cstdio>

namespace sw {
namespace {

// One token of a JSON pointer: '~' and '/' are escaped.
std::string EscapePointerToken(const std::string& token) {
  std::string escaped;
  for (char c : token) {
    // "a/b~c" becomes "a~1b~0c". Going character by character keeps the '~' of an escape just
    // written from being escaped again.
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Names in messages stay readable whatever a file holds.
std::string Shorten(const std::string& text) {
  constexpr size_t kMaxShown = 60;
  std::string shown;
  for (char c : text.substr(0, kMaxShown)) {
    // Where char is signed, a byte of 0x80 or more would be negative and pass for a control
    // character, so UTF-8 text would come out as hex.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char hex[8] = {};
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return text.size() > kMaxShown ? shown + "..." : shown;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

std::string LimitsText(const FieldLimits& limits) {
  char text[96] = {};
  std::snprintf(text, sizeof text, "a number in [%g, %g]", limits.min, limits.max);
  return text;
}

// Takes exactly N numbers, each within the reader's current limits. A failure part way leaves
// `out` partly filled, so callers pass a local array and copy it on success.
template <int N>
bool ReadFloats(const Json& j, float (&out)[N], FieldReader& reader) {
  if (!j.is_array() || j.size() != N) {
    return reader.Fail("an array of " + std::to_string(N) + " numbers", j);
  }
  for (size_t i = 0; i < N; ++i) {
    auto place = reader.At(i);
    if (!FieldCodec<float>::Read(j[i], out[i], reader)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool FieldReader::Fail(std::string_view expected, const Json& found) {
  return FailWith(expected, DescribeJson(found));
}

bool FieldReader::FailWith(std::string_view expected, std::string_view found) {
  if (!_failed) {
    _failed = true;
    _expected = std::string(expected);
    _found = std::string(found);
    // Taken now, because the place guards drop their tokens as the callers return; by the time
    // Message is called the place is gone.
    _failedAt = Pointer();
    _failedFile = _file;
  }
  return false;
}

// The other reader's file and place come along, so the message points into the template that is
// wrong rather than at the reference to it. A problem already recorded here wins.
void FieldReader::Adopt(const FieldReader& other) {
  if (!_failed && other._failed) {
    _failed = true;
    _expected = other._expected;
    _found = other._found;
    _failedAt = other._failedAt;
    _failedFile = other._failedFile;
  }
}

int FieldReader::FindLayer(std::string_view /*name*/) {
  // Layers are known to the scene loader's reader; a plain file has none.
  return -1;
}

std::string FieldReader::Message() const {
  if (!_failed) {
    return "";
  }
  // Keys and values from the file may hold any character; the message stays one line.
  std::string message;
  // An empty pointer means the file's top value and is shown as "/". Text that Shorten has escaped
  // passes through unchanged, since a backslash is not a control character.
  for (char c : _failedFile + ": at " + (_failedAt.empty() ? "/" : _failedAt) + ": expected " +
                    _expected + ", found " + _found) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char hex[8] = {};
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      message += hex;
    } else {
      message += c;
    }
  }
  return message;
}

std::string FieldReader::Pointer() const {
  std::string pointer;
  for (const std::string& token : _place) {
    pointer += "/" + EscapePointerToken(token);
  }
  return pointer;
}

FieldReader::Place::Place(FieldReader& reader, std::string token) : _reader(reader) {
  _reader._place.push_back(std::move(token));
}

// Drops the last token, whichever it is, so guards must end in the reverse order of their making.
FieldReader::Place::~Place() {
  _reader._place.pop_back();
}

std::string DescribeJson(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return "\"" + Shorten(value.get_ref<const std::string&>()) + "\"";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return value.dump();
    case Json::value_t::object:
    case Json::value_t::array: {
      // Small values are shown as they are; larger ones by their kind.
      constexpr size_t kMaxShown = 40;
      // By default dump throws on a string that is not valid UTF-8; the replace handler keeps a
      // bad file from throwing while its own error is being described.
      const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
      if (text.size() <= kMaxShown) {
        return Shorten(text);
      }
      return value.is_object() ? "an object" : "an array";
    }
    default:
      return "a value of another kind";
  }
}

bool ReadNumber(const Json& j, double& out, FieldReader& reader) {
  const FieldLimits& limits = reader.limits();
  if (!j.is_number()) {
    return reader.Fail(LimitsText(limits), j);
  }
  const double value = j.get<double>();
  // Both comparisons are false for NaN, so without the finite test it would pass. The bounds
  // themselves are accepted.
  if (!std::isfinite(value) || value < limits.min || value > limits.max) {
    return reader.Fail(LimitsText(limits), j);
  }
  out = value;
  return true;
}

bool FieldCodec<bool>::Read(const Json& j, bool& out, FieldReader& reader) {
  if (!j.is_boolean()) {
    return reader.Fail("true or false", j);
  }
  out = j.get<bool>();
  return true;
}

bool FieldCodec<int>::Read(const Json& j, int& out, FieldReader& reader) {
  const FieldLimits& limits = reader.limits();
  // Narrowing the field's limits to the range of int is what makes the cast at the end well
  // defined.
  const double low = std::max(limits.min, double(std::numeric_limits<int>::min()));
  const double high = std::min(limits.max, double(std::numeric_limits<int>::max()));
  // Rounded inwards to whole numbers: limits of 0.5 and 3.2 are shown as [1, 3].
  char expected[96] = {};
  std::snprintf(expected, sizeof expected, "a whole number in [%.0f, %.0f]", std::ceil(low),
                std::floor(high));
  double value = 0.0;
  if (j.is_number_integer()) {
    // Whole numbers are compared as integers: a double cannot hold every 64-bit value.
    const bool negative = j.is_number_unsigned() ? false : j.get<int64_t>() < 0;
    // Compared as unsigned first, since a value of 2^63 or more would turn negative as int64_t.
    // 3000000000 is refused here, being above 2147483647.
    if (!negative && j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) {
      return reader.Fail(expected, j);
    }
    if (negative && j.get<int64_t>() < int64_t(std::numeric_limits<int>::min())) {
      return reader.Fail(expected, j);
    }
    value = double(j.get<int64_t>());
  } else if (j.is_number_float()) {
    value = j.get<double>();
    // 3.0 is taken as 3, while 3.5 is refused.
    if (!std::isfinite(value) || value != std::floor(value)) {
      return reader.Fail(expected, j);
    }
  } else {
    return reader.Fail(expected, j);
  }
  // Applies the field's own limits, and stops a whole float such as 1e12 that is too large for
  // int.
  if (value < low || value > high) {
    return reader.Fail(expected, j);
  }
  out = static_cast<int>(value);
  return true;
}

bool FieldCodec<float>::Read(const Json& j, float& out, FieldReader& reader) {
  double value = 0.0;
  if (!ReadNumber(j, value, reader)) {
    return false;
  }
  out = static_cast<float>(value);
  return true;
}

bool FieldCodec<std::string>::Read(const Json& j, std::string& out, FieldReader& reader) {
  if (!j.is_string()) {
    return reader.Fail("a string", j);
  }
  out = j.get<std::string>();
  return true;
}

bool FieldCodec<Vec2>::Read(const Json& j, Vec2& out, FieldReader& reader) {
  float v[2] = {};
  if (!ReadFloats(j, v, reader)) {
    return false;
  }
  out = Vec2(v[0], v[1]);
  return true;
}

bool FieldCodec<Vec3>::Read(const Json& j, Vec3& out, FieldReader& reader) {
  float v[3] = {};
  if (!ReadFloats(j, v, reader)) {
    return false;
  }
  out = Vec3(v[0], v[1], v[2]);
  return true;
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, FieldReader& reader) {
  constexpr std::string_view kExpected =
      "a colour: [r, g, b] or [r, g, b, a] with parts in [0, 1], or \"#rrggbb\" or \"#rrggbbaa\"";
  if (j.is_string()) {
    const std::string& text = j.get_ref<const std::string&>();
    // Only lengths 7 and 9 pass, so the digits after '#' come in full pairs and text[i + 1] below
    // stays inside the string.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
      return reader.Fail(kExpected, j);
    }
    float parts[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // "#ff8000" gives 255, 8 * 16 + 0 = 128 and 0, stored as 1.0, about 0.502 and 0.0; alpha keeps
    // its preset 1.0.
    for (size_t i = 1, part = 0; i < text.size(); i += 2, ++part) {
      const int high = HexDigit(text[i]);
      const int low = HexDigit(text[i + 1]);
      if (high < 0 || low < 0) {
        return reader.Fail(kExpected, j);
      }
      parts[part] = float(high * 16 + low) / 255.0f;
    }
    out = Color{parts[0], parts[1], parts[2], parts[3]};
    return true;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
    return reader.Fail(kExpected, j);
  }
  float parts[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The parts have their own range, whatever the field's limits are. The reader is shared with the
  // values read next, so the old limits are put back on both ways out.
  const FieldLimits fieldLimits = reader.limits();
  reader.SetLimits({0.0, 1.0});
  for (size_t i = 0; i < j.size(); ++i) {
    auto place = reader.At(i);
    if (!FieldCodec<float>::Read(j[i], parts[i], reader)) {
      reader.SetLimits(fieldLimits);
      return false;
    }
  }
  reader.SetLimits(fieldLimits);
  out = Color{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

bool FieldCodec<TemplateRef>::Read(const Json& j, TemplateRef& out, FieldReader& reader) {
  if (j.is_null()) {
    out = TemplateRef{};
    return true;
  }
  // The kind is tested first because get_ref throws when the value is not a string.
  if (!j.is_string() || j.get_ref<const std::string&>().empty()) {
    return reader.Fail("the path of a template file, or null", j);
  }
  GameObject* root = reader.FindTemplate(j.get_ref<const std::string&>());
  // FindTemplate has already recorded the problem, so no second message is made here.
  if (root == nullptr) {
    return false;
  }
  out.path = j.get<std::string>();
  out.root = root;
  return true;
}

bool ReadObjectPath(const Json& j, GameObject*& out, FieldReader& reader) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string()) {
    return reader.Fail("the path of an object in this file, or null", j);
  }
  GameObject* target = reader.FindObject(j.get_ref<const std::string&>());
  // Unlike FindTemplate, FindObject only returns nullptr, so the problem is recorded here. A
  // DocumentReader finds no objects, so in a plain file every path fails and only null is
  // accepted.
  if (target == nullptr) {
    return reader.Fail("the path of an object in this file", j);
  }
  out = target;
  return true;
}

}  // namespace sw
