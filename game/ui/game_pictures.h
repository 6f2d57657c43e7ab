#pragma once

// The game's own pictures in the UI atlas, drawn in code: "coin" (a gold coin with a star, in its
// own colours), "sight" (the finale's aiming sight: ring, cross hairs and dot, white with a dark
// outline), and the switch icons "sound_on", "sound_off", "vibration_on", "vibration_off" (white,
// tinted by their images). The atlas is shared by every run of the process: pictures already
// there are kept.
void AddGamePictures();
