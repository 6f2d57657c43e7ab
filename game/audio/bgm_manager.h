#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "game/audio/sound_manager_base.h"

// The music player: loops one track at a time, starting with the first as soon as it is created.
class BGMManager : public SoundManagerBase<BGMManager> {
 public:
  std::vector<std::shared_ptr<sw::AudioClip>> bgm_clip_list;

  // Plays track `index` from its beginning (also when it is the one playing); an index past the
  // end of the list plays nothing.
  void PlayBgm(int index);
  static void PlayBgmClip(int index);

 protected:
  void Init() override;
};
