/*
 * Plays clips by index as one-shots on the source that the base class finds or adds; the static
 * call goes through Instance and does nothing when the running scene has no player.
 */
#include "game/audio/sfx_manager.h"

#include "engine/audio/audio_clip_codec.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<SFXManager>("SFXManager", SFXManager::kExecutionOrder)
      .Field("audiosource", &SFXManager::audiosource)
      .Field("clip_list", &SFXManager::clip_list);
  return true;
}();

}  // namespace

void SFXManager::PlayClip(int index) {
  if (index < 0 || static_cast<size_t>(index) >= clip_list.size() || !audiosource) {
    return;
  }
  audiosource->PlayOneShot(clip_list[index]);
  if (sw::Trace::enabled()) {
    sw::Trace::Event("sfx", {{"index", index}, {"volume", audiosource->volume}});
  }
}

void SFXManager::Play(int index) {
  if (SFXManager* player = Instance()) {
    player->PlayClip(index);
  }
}

void SFXManager::Init() {
  // The base must run first: it fills audiosource, which the lines below dereference.
  SoundManagerBase::Init();
  type = AudioType::SFX;
  audiosource->playOnAwake = false;
  audiosource->loop = false;
}
