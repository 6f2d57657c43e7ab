#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace sw {

// The event trace of a run (--trace FILE): one JSON object a line, each with the game time "t"
// and the event name, followed by the event's own fields in the order given.
class Trace {
 public:
  using Fields = nlohmann::ordered_json;

  // Starts writing to `path`; returns false with a message when the file cannot be made.
  static bool Open(const std::string& path, std::string* error);
  static void Close();
  static bool enabled();
  // Writes {"t": <game time>, "event": name, ...fields}. Does nothing when no trace is open.
  // NOTE: the caller builds `fields`, which allocates: in steady play, ask enabled() first, so a
  // run without a trace builds nothing.
  static void Event(std::string_view name, const Fields& fields = Fields::object());
};

}  // namespace sw
