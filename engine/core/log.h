#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sw {

// The engine log: one line per message on stderr. Tests can route it elsewhere to read it.
class Log {
 public:
  enum class Level { Info, Warning, Error };
  using Sink = std::function<void(Level, std::string_view)>;

  static void Info(std::string_view message) { Write(Level::Info, message); }
  static void Warning(std::string_view message) { Write(Level::Warning, message); }
  static void Error(std::string_view message) { Write(Level::Error, message); }
  static void Write(Level level, std::string_view message);

  // Replaces where lines go (nullptr: back to stderr); returns the previous sink.
  static Sink SetSink(Sink sink);
};

}  // namespace sw
