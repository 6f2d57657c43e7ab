#pragma once

#include "game/framework/match_view.h"

namespace sw {
class Scene;
}

// Fills `view` with what the screen shows of `scene` as the last frame left it, from the scene's
// MatchBoard and the screens' own records. The view's lists are reused, so that a run fills them
// without allocating once they have grown.
void FillMatchView(sw::Scene& scene, MatchView& view);
