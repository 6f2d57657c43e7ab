/*
 * Passes each message to one process-wide sink, or to stderr while none is set.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace sw {
namespace {

Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}

}  // namespace

void Log::Write(Level level, std::string_view message) {
  if (CurrentSink()) {
    CurrentSink()(level, message);
    return;
  }
  const char* prefix =
      level == Level::Error ? "error: " : (level == Level::Warning ? "warning: " : "");
  // A string_view need not end in a zero, so its length goes along as the precision.
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

}  // namespace sw
