#include "engine/audio/audio_clip_codec.h"

#include "engine/audio/builtin_clips.h"

namespace sw {

bool FieldCodec<std::shared_ptr<AudioClip>>::Read(const Json& j, std::shared_ptr<AudioClip>& out,
                                                  FieldReader& reader) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  std::string names;
  for (const std::string& name : BuiltinClips::Names()) {
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
  }
  if (!j.is_string()) {
    return reader.Fail("the name of an audio clip (" + names + ") or null", j);
  }
  std::shared_ptr<AudioClip> clip = AudioClipTable::Find(j.get_ref<const std::string&>());
  if (!clip) {
    return reader.Fail("the name of an audio clip (" + names + ")", j);
  }
  out = std::move(clip);
  return true;
}

}  // namespace sw
