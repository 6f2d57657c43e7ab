#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/fields/field_codec.h"

namespace sw {

// An audio clip in scene data: its name among the scene's AudioClips, or null.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
  static bool Read(const Json& j, std::shared_ptr<AudioClip>& out, FieldReader& reader);
};

}  // namespace sw
