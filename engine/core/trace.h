#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace sw {

// One field of a trace event: a name and a number, a flag or a text, kept without allocating (a
// text is seen, not copied, so it must outlive the event's call).
class TraceField {
 public:
  template <class V>
  requires(std::is_arithmetic_v<V> || std::is_convertible_v<const V&, std::string_view>)
      TraceField(std::string_view name, const V& value)
      : _name(name) {
    if constexpr (std::is_same_v<V, bool>) {
      _kind = Kind::Flag;
      _flag = value;
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
      _kind = Kind::Signed;
      _signed = value;
    } else if constexpr (std::is_integral_v<V>) {
      _kind = Kind::Unsigned;
      _unsigned = value;
    } else if constexpr (std::is_floating_point_v<V>) {
      _kind = Kind::Real;
      _real = static_cast<double>(value);
    } else {
      _kind = Kind::Text;
      _text = std::string_view(value);
    }
  }

  std::string_view name() const { return _name; }
  // The field's value as the trace writes it.
  nlohmann::ordered_json Value() const;

 private:
  enum class Kind { Flag, Signed, Unsigned, Real, Text };
  std::string_view _name;
  Kind _kind = Kind::Flag;
  bool _flag = false;
  int64_t _signed = 0;
  uint64_t _unsigned = 0;
  double _real = 0.0;
  std::string_view _text;
};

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
  // The same for a list of plain fields ({{"id", id}, {"phase", "start"}}), written as above; a
  // run without a trace builds nothing, so an event of steady play allocates nothing then.
  static void Event(std::string_view name, std::initializer_list<TraceField> fields);
};

}  // namespace sw
