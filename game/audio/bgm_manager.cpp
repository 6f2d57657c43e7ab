/*
 * Plays music through a single audio source whose clip is swapped for each track. Init sets up
 * that source before starting track 0, and the static call does nothing without an instance.
 */
#include "game/audio/bgm_manager.h"

#include "engine/audio/audio_clip_codec.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<BGMManager>("BGMManager", BGMManager::kExecutionOrder)
      .Field("audiosource", &BGMManager::audiosource)
      .Field("bgm_clip_list", &BGMManager::bgm_clip_list);
  return true;
}();

}  // namespace

void BGMManager::PlayBgm(int index) {
  // With an empty list even index 0 fails, so Init then starts no music.
  if (index < 0 || static_cast<size_t>(index) >= bgm_clip_list.size() || !audiosource) {
    return;
  }
  audiosource->clip = bgm_clip_list[index];
  audiosource->Play();
  sw::Trace::Event("bgm", {{"index", index}});
}

void BGMManager::PlayBgmClip(int index) {
  if (BGMManager* player = Instance()) {
    player->PlayBgm(index);
  }
}

void BGMManager::Init() {
  SoundManagerBase::Init();
  type = AudioType::BGM;
  audiosource->playOnAwake = true;
  audiosource->loop = true;
  PlayBgm(0);
}
