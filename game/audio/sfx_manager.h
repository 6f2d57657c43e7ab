#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "game/audio/sound_manager_base.h"

// The effects player: plays one-shots over each other. Effect 0 is the toggle buttons' click.
class SFXManager : public SoundManagerBase<SFXManager> {
 public:
  std::vector<std::shared_ptr<sw::AudioClip>> clip_list;

  // Plays effect `index` once on top of whatever sounds; an index past the end plays nothing.
  void PlayClip(int index);
  static void Play(int index);

 protected:
  void Init() override;
};
