#include "game/framework/game_content.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/scene.h"
#include "game/audio/game_sounds.h"
#include "game/ui/game_pictures.h"

// Names the layers by fixed number, then adds the sounds to this scene and the pictures to the
// game.
void RegisterGameContent(sw::Scene& scene) {
  sw::Layers& layers = scene.layers();
  layers.SetName(3, "Character");
  // WoodCtrl looks this layer up by the same name.
  layers.SetName(6, "Wood");
  layers.SetName(7, "Tree");
  layers.SetName(8, "Tower");
  layers.SetName(10, "Target");
  RegisterGameSounds(scene.System<sw::AudioClips>());
  AddGamePictures();
}
