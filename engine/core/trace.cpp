/*
 * Appends events to one process-wide file, one JSON object per line. The file handle doubles as
 * the on/off switch: null means tracing is disabled. The field-list overload converts its fields
 * to JSON and hands them to the other overload, which stamps, writes and flushes the line.
 */
#include "engine/core/trace.h"

#include "engine/core/time.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sw {
namespace {

std::FILE*& File() {
  static std::FILE* file = nullptr;
  return file;
}

}  // namespace

bool Trace::Open(const std::string& path, std::string* error) {
  // An earlier trace is closed first, or its handle would be lost on reassignment.
  Close();
  File() = std::fopen(path.c_str(), "w");
  if (File() == nullptr) {
    if (error != nullptr) {
      *error = "cannot write the trace file '" + path + "': " + std::strerror(errno);
    }
    return false;
  }
  return true;
}

void Trace::Close() {
  if (File() != nullptr) {
    std::fclose(File());
    File() = nullptr;
  }
}

bool Trace::enabled() {
  return File() != nullptr;
}

void Trace::Event(std::string_view name, const Fields& fields) {
  if (File() == nullptr) {
    return;
  }
  Fields line = Fields::object();
  // Game time to the millisecond reads well and compares across runs.
  line["t"] = std::round(Time::timeAsDouble() * 1000.0) / 1000.0;
  line["event"] = std::string(name);
  for (const auto& [key, value] : fields.items()) {
    // Assigning by key means a field named "t" or "event" replaces the stamped value, keeping its
    // place in the line.
    line[key] = value;
  }
  const std::string text = line.dump();
  std::fprintf(File(), "%s\n", text.c_str());
  // Flushed per event, so lines already written survive a crash.
  std::fflush(File());
}

void Trace::Event(std::string_view name, std::initializer_list<TraceField> fields) {
  if (File() == nullptr) {
    return;
  }
  Fields built = Fields::object();
  for (const TraceField& field : fields) {
    built[std::string(field.name())] = field.Value();
  }
  Event(name, built);
}

nlohmann::ordered_json TraceField::Value() const {
  switch (_kind) {
    case Kind::Flag:
      return _flag;
    case Kind::Signed:
      return _signed;
    case Kind::Unsigned:
      return _unsigned;
    case Kind::Real:
      return _real;
    case Kind::Text:
      return std::string(_text);
  }
  return nullptr;
}

}  // namespace sw
