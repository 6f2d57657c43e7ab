#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class AudioClip;

// The game's own sounds, synthesised in code on first request: "music" (a cheerful tune of eight
// bars that loops seamlessly), "click" (the toggle buttons), "chop", "pickup", "deliver",
// "gate", "win", "lose", "coin" and "arrow".
class BuiltinClips {
 public:
  static const std::vector<std::string>& Names();
  // A new clip, or nullptr for a name that is not built in.
  static std::shared_ptr<AudioClip> Make(std::string_view name);
};

}  // namespace sw
