#pragma once

#include "engine/math/math.h"

#include <string>
#include <vector>

namespace sw {

// A script of input at game times, one JSON object a line, in the order it plays, one event a
// line:
//   {"t": 1.5, "pointer": "down", "x": 270, "y": 300}   (down, move, up; pixels, bottom-left)
//   {"t": 4.0, "key": "P"}                 (any key the game reacts to; held until released:)
//   {"t": 4.5, "key": "Left", "release": true}
//   {"t": 2.0, "text": "Ann"}
// Blank lines are skipped. The file is a regular file of at most kMaxFileBytes. Events are fed to
// Input in the first frame whose start time has reached their t.
class InputScript {
 public:
  struct Event {
    enum class Kind { PointerDown, PointerMove, PointerUp, Key, KeyUp, Text };
    double t = 0.0;
    Kind kind = Kind::PointerMove;
    Vec2 position{0.0f};
    std::string value;  // key name or text
  };

  static constexpr size_t kMaxFileBytes = 64u << 20;

  // Reads a script; on failure returns false with a message that names the file and line (and
  // the column of a JSON syntax error).
  bool LoadFile(const std::string& path, std::string* error);
  bool LoadText(const std::string& text, const std::string& sourceName, std::string* error);

  // Feeds every event up to game time `now` into Input.
  void FeedUpTo(double now);
  bool finished() const { return _next >= _events.size(); }
  const std::vector<Event>& events() const { return _events; }

 private:
  std::vector<Event> _events;
  size_t _next = 0;
};

}  // namespace sw
