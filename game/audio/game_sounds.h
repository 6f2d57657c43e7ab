#pragma once

namespace sw {
class AudioClips;
}  // namespace sw

// The game's own sounds, synthesised in code the first time a scene asks for them: "music" (a
// cheerful tune of eight bars that loops seamlessly), "click" (the toggle buttons), "chop",
// "pickup", "deliver", "gate", "win", "lose", "coin" and "arrow". Registered with each scene the
// game sets up, so that its scene data can name them.
void RegisterGameSounds(sw::AudioClips& clips);
