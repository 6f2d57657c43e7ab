/*
 * Turns a text of one JSON object a line into a list of timed input events, then plays that list
 * into Input as game time advances. Loading checks each line fully and stops at the first bad one
 * with a message giving source and line. The times may not decrease, and playback relies on this:
 * it walks forward from one cursor and stops at the first event still to come. A successful load
 * replaces the events and rewinds the cursor.
 */
#include "engine/input/input_script.h"

#include "engine/input/input.h"

#include "engine/fields/json_parser.h"
#include "engine/fields/regular_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string_view>

namespace sw {
namespace {

// Returns false in every case, so a caller can report and leave in one statement; a null `error`
// only drops the message.
bool Fail(std::string* error, const std::string& source, int line, const std::string& what) {
  if (error != nullptr) {
    *error = source + ":" + std::to_string(line) + ": " + what;
  }
  return false;
}

// Every key the game reacts to, by the names the window gives them.
constexpr std::string_view kKeys[] = {"Return",    "KP Enter", "Escape", "P",  "F11",
                                      "Backspace", "Left",     "Right",  "Up", "Down",
                                      "A",         "D",        "W",      "S",  "AC Back"};

// Quotes the names and joins them with commas, as in "Return", "KP Enter", so the error for an
// unknown key shows what is accepted.
std::string KeyList() {
  std::string list;
  for (std::string_view key : kKeys) {
    list += (list.empty() ? "\"" : ", \"") + std::string(key) + "\"";
  }
  return list;
}

}  // namespace

bool InputScript::LoadFile(const std::string& path, std::string* error) {
  std::string text;
  std::string why;
  if (!ReadRegularFile(path, kMaxFileBytes, text, why)) {
    if (error != nullptr) {
      *error = "the input script '" + path + "' " + why;
    }
    return false;
  }
  return LoadText(text, path, error);
}

bool InputScript::LoadText(const std::string& text, const std::string& source, std::string* error) {
  // Collected apart from _events: a load that fails halfway leaves the earlier script and its
  // position untouched.
  std::vector<Event> events;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number++;
    // The carriage return counts as blank, so empty lines of a file with CRLF endings are skipped
    // too. They still count in `number`, which keeps the reported lines true to the file.
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      continue;
    }
    nlohmann::json j;
    std::string parseError;
    if (!JsonParser::Parse(line, "", j, &parseError)) {
      // ": at line 1, column 14: <what>" of the one line: the place becomes line:column.
      std::string where = std::to_string(number);
      std::string what = parseError;
      const size_t column = parseError.find("column ");
      const size_t colon = column == std::string::npos ? column : parseError.find(": ", column);
      if (colon != std::string::npos) {
        where += ":" + parseError.substr(column + 7, colon - column - 7);
        what = parseError.substr(colon + 2);
      } else if (const size_t at = parseError.find("at "); at != std::string::npos) {
        // Without a column the message is kept from its "at " on, and `where` stays the bare line
        // number.
        what = parseError.substr(at);
      }
      if (error != nullptr) {
        *error = source + ":" + where + ": not a JSON object: " + what;
      }
      return false;
    }
    if (!j.is_object()) {
      return Fail(error, source, number, "not a JSON object");
    }
    Event e;
    if (!j.contains("t") || !j["t"].is_number() || !std::isfinite(j["t"].get<double>()) ||
        j["t"].get<double>() < 0.0) {
      return Fail(error, source, number, "expected a game time \"t\" of 0 or more");
    }
    e.t = j["t"].get<double>();
    // Equal times pass and keep their order in the file: after 2.0, another 2.0 is fine and 1.9 is
    // refused.
    if (!events.empty() && e.t < events.back().t) {
      return Fail(error, source, number,
                  "\"t\" is before the line above's (" + nlohmann::json(events.back().t).dump() +
                      "): the lines go in the order they play");
    }
    if (static_cast<int>(j.contains("pointer")) + static_cast<int>(j.contains("key")) +
            static_cast<int>(j.contains("text")) >
        1) {
      return Fail(error, source, number,
                  "one event a line: only one of \"pointer\", \"key\" and \"text\"");
    }
    if (j.contains("pointer")) {
      const auto& p = j["pointer"];
      // A value that is not a string becomes "", which matches no kind and ends in the error
      // below.
      const std::string kind = p.is_string() ? p.get<std::string>() : "";
      if (kind == "down") {
        e.kind = Event::Kind::PointerDown;
      } else if (kind == "move") {
        e.kind = Event::Kind::PointerMove;
      } else if (kind == "up") {
        e.kind = Event::Kind::PointerUp;
      } else {
        return Fail(error, source, number, "\"pointer\" must be \"down\", \"move\" or \"up\"");
      }
      // Checked as doubles before the narrowing to float; a coordinate may be negative, but not
      // beyond a million either way.
      if (!j.contains("x") || !j["x"].is_number() || !j.contains("y") || !j["y"].is_number() ||
          !std::isfinite(j["x"].get<double>()) || !std::isfinite(j["y"].get<double>()) ||
          std::abs(j["x"].get<double>()) > 1.0e6 || std::abs(j["y"].get<double>()) > 1.0e6) {
        return Fail(error, source, number, "a pointer event needs numbers \"x\" and \"y\"");
      }
      e.position = Vec2(j["x"].get<float>(), j["y"].get<float>());
    } else if (j.contains("key")) {
      const auto& key = j["key"];
      // The type test must come first, since get_ref throws on a value that is not a string.
      if (!key.is_string() || std::find(std::begin(kKeys), std::end(kKeys),
                                        key.get_ref<const std::string&>()) == std::end(kKeys)) {
        return Fail(error, source, number, "\"key\" must be one of " + KeyList());
      }
      bool release = false;
      if (j.contains("release")) {
        if (!j["release"].is_boolean()) {
          return Fail(error, source, number, "\"release\" must be true or false");
        }
        release = j["release"].get<bool>();
      }
      e.kind = release ? Event::Kind::KeyUp : Event::Kind::Key;
      e.value = key.get<std::string>();
    } else if (j.contains("text")) {
      if (!j["text"].is_string()) {
        return Fail(error, source, number, "\"text\" must be a string");
      }
      e.kind = Event::Kind::Text;
      e.value = j["text"].get<std::string>();
    } else {
      return Fail(error, source, number, "expected \"pointer\", \"key\" or \"text\"");
    }
    events.push_back(std::move(e));
  }
  // Reached only when every line has passed. A text with no events also succeeds, and the script
  // is then finished at once.
  _events = std::move(events);
  _next = 0;
  return true;
}

void InputScript::FeedUpTo(double now) {
  // The small tolerance absorbs rounding in a summed frame time: an event at 1.5 still plays when
  // `now` is 1.4999999999. Several events may fall due in one call and are fed in order.
  while (_next < _events.size() && _events[_next].t <= now + 1e-9) {
    // The cursor moves on before the event is fed, so no event plays twice until a new load
    // rewinds it.
    const Event& e = _events[_next++];
    switch (e.kind) {
      case Event::Kind::PointerDown:
        Input::PointerDown(e.position);
        break;
      case Event::Kind::PointerMove:
        Input::PointerMove(e.position);
        break;
      case Event::Kind::PointerUp:
        Input::PointerUp(e.position);
        break;
      case Event::Kind::Key:
        Input::KeyDown(e.value);
        break;
      case Event::Kind::KeyUp:
        Input::KeyUp(e.value);
        break;
      case Event::Kind::Text:
        Input::Text(e.value);
        break;
    }
  }
}

}  // namespace sw
