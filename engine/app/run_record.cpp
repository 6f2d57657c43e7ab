/*
 * Writes what a run was fed as JSON lines and reads it back as a start and a list of passes. Open
 * writes the start, Pass appends a line for each pass, and Load turns the file back into a
 * RunStart and RunPass entries. Both sides work out the resting input with Rest: the recorder
 * leaves out an input equal to it and the loader puts it back, so the two must stay in step. Pass
 * writes nothing until Open has succeeded.
 */
#include "engine/app/run_record.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fields/json_parser.h"
#include "engine/fields/regular_file.h"

namespace sw {
namespace {

using nlohmann::json;

constexpr int kVersion = 1;

// What the next pass reads when no source feeds anything: the held state stays, the edges go.
Input::Fed Rest(const Input::Fed& fed) {
  // held, position, heldKeys and leftStick pass through unchanged, so a still pointer or a key
  // kept down adds no input to the record.
  Input::Fed rest = fed;
  rest.down = false;
  rest.up = false;
  rest.moved = false;
  rest.keys.clear();
  rest.text.clear();
  return rest;
}

// Flags that are false, empty lists, a centred stick and empty text are left out, and FedFromJson
// leaves the matching field of a fresh Fed alone. The position is written even at zero, so the
// reader can demand it.
json FedToJson(const Input::Fed& fed) {
  json j = json::object();
  for (const auto& [name, flag] : {std::pair{"held", fed.held}, std::pair{"down", fed.down},
                                   std::pair{"up", fed.up}, std::pair{"moved", fed.moved}}) {
    if (flag) {
      j[name] = true;
    }
  }
  j["x"] = fed.position.x;
  j["y"] = fed.position.y;
  if (!fed.keys.empty()) {
    j["keys"] = fed.keys;
  }
  if (!fed.heldKeys.empty()) {
    j["heldKeys"] = fed.heldKeys;
  }
  if (fed.leftStick != Vec2(0.0f)) {
    j["stick"] = {fed.leftStick.x, fed.leftStick.y};
  }
  if (!fed.text.empty()) {
    j["text"] = fed.text;
  }
  return j;
}

// The reverse of FedToJson; false on anything it would not have written.
bool FedFromJson(const json& j, Input::Fed& fed) {
  if (!j.is_object()) {
    return false;
  }
  // A missing flag leaves `out` as it was; one that is present must be a boolean, so a 1 in its
  // place fails the whole input.
  const auto flag = [&](const char* name, bool& out) {
    if (!j.contains(name)) {
      return true;
    }
    out = j[name].is_boolean() && j[name].get<bool>();
    return j[name].is_boolean();
  };
  const auto number = [&](const json& v, float& out) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
      return false;
    }
    out = v.get<float>();
    return true;
  };
  const auto names = [&](const char* name, std::vector<std::string>& out) {
    if (!j.contains(name)) {
      return true;
    }
    if (!j[name].is_array()) {
      return false;
    }
    for (const json& key : j[name]) {
      if (!key.is_string()) {
        return false;
      }
      out.push_back(key.get<std::string>());
    }
    return true;
  };
  // The contains checks for x and y must come before j["x"] and j["y"]: indexing a const json
  // object with a missing key is undefined.
  if (!flag("held", fed.held) || !flag("down", fed.down) || !flag("up", fed.up) ||
      !flag("moved", fed.moved) || !j.contains("x") || !j.contains("y") ||
      !number(j["x"], fed.position.x) || !number(j["y"], fed.position.y) ||
      !names("keys", fed.keys) || !names("heldKeys", fed.heldKeys)) {
    return false;
  }
  if (j.contains("stick")) {
    const json& stick = j["stick"];
    if (!stick.is_array() || stick.size() != 2 || !number(stick[0], fed.leftStick.x) ||
        !number(stick[1], fed.leftStick.y)) {
      return false;
    }
  }
  if (j.contains("text")) {
    if (!j["text"].is_string()) {
      return false;
    }
    fed.text = j["text"].get<std::string>();
  }
  return true;
}

json OptionalCount(const std::optional<long>& count) {
  return count ? json(*count) : json(nullptr);
}

}  // namespace

RunRecorder::~RunRecorder() {
  if (_file != nullptr) {
    std::fclose(_file);
  }
}

bool RunRecorder::Open(const std::string& path, const RunStart& start, const GameOptionParser* game,
                       std::string* error) {
  _file = std::fopen(path.c_str(), "w");
  if (_file == nullptr) {
    if (error != nullptr) {
      *error = "cannot write the record file '" + path + "': " + std::strerror(errno);
    }
    return false;
  }
  // ordered_json keeps insertion order, so the game's fields land between the engine's first ones
  // and "settings".
  nlohmann::ordered_json header = {
      {"record", kVersion},
      {"seed", start.seed},
      {"width", start.width},
      {"height", start.height},
      {"frames", OptionalCount(start.frames)},
  };
  if (game != nullptr) {
    game->WriteStart(start.game, header);
  }
  header["settings"] =
      start.settings ? nlohmann::ordered_json(*start.settings) : nlohmann::ordered_json(nullptr);
  header["safeArea"] = {start.safeArea.top, start.safeArea.right, start.safeArea.bottom,
                        start.safeArea.left};
  // A settings file is the player's own text: a byte that is not UTF-8 is kept as it is.
  std::fprintf(_file, "%s\n", header.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  // Flushing hands the line to the system, so it survives if the process is killed.
  std::fflush(_file);
  // The start's size is the baseline: Pass writes "screen" only when the size differs from the
  // last one recorded.
  _width = start.width;
  _height = start.height;
  return true;
}

void RunRecorder::Pass(const Input::Fed& fed, std::optional<float> dt, int width, int height) {
  if (_file == nullptr) {
    return;
  }
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  // The float is stored as a double and printed with enough digits to read back as the same float,
  // which an exact replay needs.
  if (dt) {
    line["dt"] = *dt;
  }
  // A press writes an input with held and down; the next pass, with the pointer still held in
  // place, equals _rest and writes none; the release differs again and is written.
  if (!(fed == _rest)) {
    line["input"] = FedToJson(fed);
  }
  if (width != _width || height != _height) {
    line["screen"] = {width, height};
    _width = width;
    _height = height;
  }
  _rest = Rest(fed);
  // An indent of -1 keeps the object on one line and line breaks inside strings are escaped, as
  // Load's reading by lines requires. With the replace handler, typed text that is not valid UTF-8
  // gets a replacement character; the default handler would throw.
  std::fprintf(_file, "%s\n", line.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  std::fflush(_file);
}

// _start is filled in steps and passes are appended as they are read, so after a false return both
// may hold part of a record.
bool RunReplay::Load(const std::string& path, const GameOptionParser* game, std::string* error) {
  std::string text;
  std::string why;
  if (!ReadRegularFile(path, kMaxFileBytes, text, why)) {
    if (error != nullptr) {
      *error = "the record '" + path + "' " + why;
    }
    return false;
  }
  const auto fail = [&](int line, const std::string& what) {
    if (error != nullptr) {
      *error = path + ":" + std::to_string(line) + ": " + what;
    }
    return false;
  };
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  Input::Fed rest;
  while (std::getline(lines, line)) {
    ++number;
    json j;
    std::string parseError;
    if (!JsonParser::Parse(line, "", j, &parseError) || !j.is_object()) {
      // A last line cut short by a kill (no line end) is a pass that was never finished.
      if (number > 1 && lines.eof() && !text.ends_with('\n')) {
        // The passes read so far stand and Load succeeds. A start line cut short still fails,
        // because number is 1 there.
        break;
      }
      return fail(number, "not a JSON object");
    }
    if (number == 1) {
      // A missing or null count leaves `out` empty; otherwise it must be an integer of at least 1,
      // so 0 and 2.5 are refused.
      const auto count = [&](const char* key, std::optional<long>& out) {
        if (!j.contains(key) || j[key].is_null()) {
          return true;
        }
        if (!j[key].is_number_integer() || j[key].get<long long>() < 1) {
          return false;
        }
        out = j[key].get<long>();
        return true;
      };
      // The version is checked before the other fields, so a record of another version is reported
      // as such and not as one with missing fields.
      if (!j.contains("record") || j["record"] != kVersion) {
        return fail(number, "expected the start of a record of version " +
                                std::to_string(kVersion) +
                                " (\"record\": " + std::to_string(kVersion) + ")");
      }
      if (game != nullptr) {
        _start.game = game->Defaults();
      }
      // Unlike a pass line, the start may hold keys that are not checked here, which lets a record
      // with a game's fields load without a parser. The seed must be an unsigned integer, so -1
      // fails.
      if (!j.contains("seed") || !j["seed"].is_number_unsigned() || !j.contains("width") ||
          !j["width"].is_number_integer() || !j.contains("height") ||
          !j["height"].is_number_integer() || !count("frames", _start.frames) ||
          (game != nullptr && !game->ReadStart(j, _start.game)) || !j.contains("settings") ||
          !(j["settings"].is_null() || j["settings"].is_string())) {
        std::string fields = "\"seed\", \"width\", \"height\", \"frames\", ";
        for (const std::string& field :
             game != nullptr ? game->StartFields() : std::vector<std::string>()) {
          fields += "\"" + field + "\", ";
        }
        // Drops the trailing comma and space: without a game the list ends in "frames", and the
        // message goes on with "settings".
        fields.resize(fields.size() - 2);
        return fail(number, "expected the run's start: " + fields + " and \"settings\"");
      }
      _start.seed = j["seed"].get<uint64_t>();
      _start.width = j["width"].get<int>();
      _start.height = j["height"].get<int>();
      if (_start.width < 64 || _start.height < 64 || _start.width > 8192 || _start.height > 8192) {
        return fail(number, "expected a screen of 64 to 8192 pixels a side");
      }
      if (j["settings"].is_string()) {
        _start.settings = j["settings"].get<std::string>();
      }
      if (j.contains("safeArea")) {
        const json& edges = j["safeArea"];
        const auto edge = [&edges](size_t i) {
          return edges[i].is_number_integer() && edges[i].get<long long>() >= 0 &&
                 edges[i].get<long long>() <= 8192;
        };
        // The size test must precede the edge calls, since edge indexes a const array and reading
        // past its end is undefined. The order of the four matches what Open writes.
        if (!edges.is_array() || edges.size() != 4 || !edge(0) || !edge(1) || !edge(2) ||
            !edge(3)) {
          return fail(number, "expected \"safeArea\" as [top, right, bottom, left] in pixels");
        }
        _start.safeArea = {edges[0].get<int>(), edges[1].get<int>(), edges[2].get<int>(),
                           edges[3].get<int>()};
      }
      // The first line only fills _start; it yields no pass.
      continue;
    }
    RunPass pass;
    // An unknown key fails the load, so a misspelt "input" is not taken for a pass that fed
    // nothing.
    for (const auto& [key, value] : j.items()) {
      if (key != "dt" && key != "input" && key != "screen") {
        return fail(number, "expected \"dt\", \"input\" or \"screen\", found \"" + key + "\"");
      }
    }
    if (j.contains("dt")) {
      // The range is tested on the double, before it is narrowed to float. Zero is a valid step
      // and differs from a missing "dt", which leaves pass.dt empty.
      if (!j["dt"].is_number() || !std::isfinite(j["dt"].get<double>()) ||
          j["dt"].get<double>() < 0.0 || j["dt"].get<double>() > 3600.0) {
        return fail(number, "expected a time step \"dt\" of 0 to 3600 seconds");
      }
      pass.dt = j["dt"].get<float>();
    }
    Input::Fed fed;
    if (j.contains("input") && !FedFromJson(j["input"], fed)) {
      return fail(number, "expected \"input\" as a record writes it");
    }
    // Load sets the input of every pass. After one with held and down at (270, 300), a line
    // without "input" gets held at (270, 300) with down false.
    pass.input = j.contains("input") ? fed : rest;
    rest = Rest(*pass.input);
    // Both sides are compared as long long before they become int, so a huge number is refused and
    // not wrapped into range.
    if (j.contains("screen")) {
      const json& screen = j["screen"];
      if (!screen.is_array() || screen.size() != 2 || !screen[0].is_number_integer() ||
          !screen[1].is_number_integer() || screen[0].get<long long>() < 1 ||
          screen[1].get<long long>() < 1 || screen[0].get<long long>() > 65536 ||
          screen[1].get<long long>() > 65536) {
        return fail(number, "expected \"screen\" as [width, height] in pixels");
      }
      pass.screen = std::pair{screen[0].get<int>(), screen[1].get<int>()};
    }
    _passes.push_back(std::move(pass));
  }
  if (number == 0) {
    return fail(1, "expected the start of a record, found an empty file");
  }
  return true;
}

}  // namespace sw
