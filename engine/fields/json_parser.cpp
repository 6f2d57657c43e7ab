#include "engine/fields/json_parser.h"

#include "engine/fields/data_folder.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace sw {
namespace {

using Json = nlohmann::json;

// Bytes of a message that come from the file are shown escaped.
std::string Printable(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[u >> 4];
      shown += kHex[u & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string PointerToken(std::string token) {
  std::string escaped;
  for (char c : token) {
    escaped += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
  }
  return escaped;
}

// Builds the document like nlohmann's own DOM parser, with the checks of this parser on top.
class StrictHandler {
 public:
  StrictHandler(Json& root, std::string_view text) : _root(root), _text(text) {}

  bool null() { return Add(Json(nullptr)); }
  bool boolean(bool value) { return Add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return Add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Add(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string& /*text*/) {
    return Add(Json(value));
  }
  bool string(Json::string_t& value) { return Add(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return Add(Json::binary(std::move(value))); }

  bool start_object(size_t /*elements*/) { return Open(Json::object()); }
  bool key(Json::string_t& name) {
    if (_open.back()->contains(name)) {
      _tokens.push_back(name);
      _error = "at " + Pointer() + ": expected each key once, found it a second time";
      return false;
    }
    _key = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(size_t /*elements*/) { return Open(Json::array()); }
  bool end_array() { return Close(); }

  bool parse_error(size_t position, const std::string& /*lastToken*/,
                   const nlohmann::detail::exception& ex) {
    // nlohmann's text without its tag and its own place ("[json.exception.parse_error.101]
    // parse error at line 2, column 5: "): not every kind of error has the place, so it is
    // counted here.
    std::string_view what = ex.what();
    if (const size_t tag = what.find("] "); tag != std::string_view::npos) {
      what.remove_prefix(tag + 2);
    }
    if (what.rfind("parse error", 0) == 0) {
      if (const size_t colon = what.find(": "); colon != std::string_view::npos) {
        what.remove_prefix(colon + 2);
      }
    }
    // The place of the last character read: the one that did not fit.
    const std::string_view before = _text.substr(0, std::min(position, _text.size()));
    const size_t line = 1 + size_t(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n');
    const size_t column = std::max<size_t>(
        1, lineStart == std::string_view::npos ? before.size() : before.size() - lineStart - 1);
    _error = "at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
             Printable(what);
    return false;
  }

  const std::string& error() const { return _error; }

 private:
  bool Add(Json value) {
    if (_open.empty()) {
      _root = std::move(value);
      return true;
    }
    Json& container = *_open.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
    } else {
      container[_key] = std::move(value);
    }
    return true;
  }
  Json* Place(Json value) {
    if (_open.empty()) {
      _root = std::move(value);
      return &_root;
    }
    Json& container = *_open.back();
    if (container.is_array()) {
      _tokens.push_back(std::to_string(container.size()));
      container.push_back(std::move(value));
      return &container.back();
    }
    _tokens.push_back(_key);
    Json& slot = container[_key];
    slot = std::move(value);
    return &slot;
  }
  // NOTE: pointers to open containers stay valid: a container only grows while it is the
  // innermost open one, and each open container is the last element of its parent.
  bool Open(Json container) {
    if (static_cast<int>(_open.size()) >= JsonParser::kMaxDepth) {
      _error = "at " + Pointer() + ": expected at most " + std::to_string(JsonParser::kMaxDepth) +
               " levels of nesting, found more";
      return false;
    }
    _open.push_back(Place(std::move(container)));
    return true;
  }
  bool Close() {
    if (_open.size() > 1) {
      _tokens.pop_back();
    }
    _open.pop_back();
    return true;
  }
  std::string Pointer() const {
    std::string pointer;
    for (const std::string& token : _tokens) {
      pointer += "/" + PointerToken(token);
    }
    return pointer.empty() ? "/" : Printable(pointer);
  }

  Json& _root;
  std::string_view _text;
  std::vector<Json*> _open;
  std::vector<std::string> _tokens;  // the place of each open container but the outermost
  std::string _key;
  std::string _error;
};

}  // namespace

bool JsonParser::Parse(std::string_view text, const std::string& file, Json& out,
                       std::string* error) {
  if (text.size() > kMaxFileBytes) {
    if (error != nullptr) {
      *error = file + ": expected at most " + std::to_string(kMaxFileBytes) + " bytes, found " +
               std::to_string(text.size());
    }
    return false;
  }
  Json document;
  StrictHandler handler(document, text);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &handler, Json::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) {
    if (error != nullptr) {
      *error = file + ": " + handler.error();
    }
    return false;
  }
  out = std::move(document);
  return true;
}

bool JsonParser::ReadFile(const std::string& path, std::string& text, std::string* error) {
  std::string why;
  if (!ReadDataFile(path, kMaxFileBytes, text, &why)) {
    if (error != nullptr) {
      *error = path + ": " + why;
    }
    return false;
  }
  return true;
}

bool JsonParser::ParseFile(const std::string& path, Json& out, std::string* error) {
  std::string text;
  return ReadFile(path, text, error) && Parse(text, path, out, error);
}

}  // namespace sw
