#pragma once

namespace sw {
class Scene;
}  // namespace sw

// The game's own content, registered with every scene the game builds (the run's scene, and each
// scene the data check builds in): the names of its physics layers (3 "Character", 6 "Wood",
// 7 "Tree", 8 "Tower", 10 "Target"; a scene file's settings may still rename them), its sounds,
// and its pictures in the UI atlas.
void RegisterGameContent(sw::Scene& scene);
