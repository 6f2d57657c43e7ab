#include "engine/input/input_script.h"

#include "engine/input/input.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sw {
namespace {

bool Fail(std::string* error, const std::string& source, int line, const std::string& what) {
  if (error != nullptr) {
    *error = source + ":" + std::to_string(line) + ": " + what;
  }
  return false;
}

}  // namespace

bool InputScript::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error != nullptr) {
      *error = "cannot read the input script '" + path + "'";
    }
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return LoadText(text.str(), path, error);
}

bool InputScript::LoadText(const std::string& text, const std::string& source, std::string* error) {
  std::vector<Event> events;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number++;
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      continue;
    }
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      return Fail(error, source, number, "not a JSON object");
    }
    Event e;
    if (!j.contains("t") || !j["t"].is_number() || j["t"].get<double>() < 0.0) {
      return Fail(error, source, number, "expected a game time \"t\" of 0 or more");
    }
    e.t = j["t"].get<double>();
    if (j.contains("pointer")) {
      const auto& p = j["pointer"];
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
      if (!j.contains("x") || !j["x"].is_number() || !j.contains("y") || !j["y"].is_number()) {
        return Fail(error, source, number, "a pointer event needs numbers \"x\" and \"y\"");
      }
      e.position = Vec2(j["x"].get<float>(), j["y"].get<float>());
    } else if (j.contains("key")) {
      if (!j["key"].is_string() || j["key"].get<std::string>().empty()) {
        return Fail(error, source, number, "\"key\" must be a key name such as \"P\"");
      }
      e.kind = Event::Kind::Key;
      e.value = j["key"].get<std::string>();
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
  // Keep the file's order among events of the same time.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.t < b.t; });
  _events = std::move(events);
  _next = 0;
  return true;
}

void InputScript::Add(const Event& event) {
  auto at = std::upper_bound(_events.begin() + static_cast<long>(_next), _events.end(), event.t,
                             [](double t, const Event& e) { return t < e.t; });
  _events.insert(at, event);
}

void InputScript::FeedUpTo(double now) {
  while (_next < _events.size() && _events[_next].t <= now + 1e-9) {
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
      case Event::Kind::Text:
        Input::Text(e.value);
        break;
    }
  }
}

}  // namespace sw
