/*
 * Turns a scene file's value into a shared clip: null gives no clip, a string is looked up among
 * the scene's AudioClips, and other values fail with the known names in the message. `out` is
 * written only on success.
 */
#include "engine/audio/audio_clip_codec.h"

#include "engine/core/scene.h"

namespace sw {

bool FieldCodec<std::shared_ptr<AudioClip>>::Read(const Json& j, std::shared_ptr<AudioClip>& out,
                                                  FieldReader& reader) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  // The scene being built names its clips; a file read for no scene has none.
  Scene* scene = reader.scene();
  AudioClips* clips = scene != nullptr ? &scene->System<AudioClips>() : nullptr;
  std::string names;
  if (clips != nullptr) {
    for (const std::string& name : clips->Names()) {
      names += (names.empty() ? "\"" : ", \"") + name + "\"";
    }
  }
  if (names.empty()) {
    names = "none known";
  }
  if (!j.is_string()) {
    return reader.Fail("the name of an audio clip (" + names + ") or null", j);
  }
  // Find may make the clip here, on its first mention. Without a scene every name fails.
  std::shared_ptr<AudioClip> clip =
      clips != nullptr ? clips->Find(j.get_ref<const std::string&>()) : nullptr;
  if (!clip) {
    return reader.Fail("the name of an audio clip (" + names + ")", j);
  }
  out = std::move(clip);
  return true;
}

}  // namespace sw
