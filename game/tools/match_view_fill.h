#pragma once

#include "game/framework/match_view.h"

namespace sw {
class Scene;
}

// Fills `view` with what the screen shows of `scene` as the last frame left it, from the scene's
// MatchBoard and the screens' own records. The view's lists are reused, so that a run fills them
// without allocating once they have grown.
void FillMatchView(sw::Scene& scene, MatchView& view);
// The same at a glance: the player's own trees, the loose wood and the towers hold only the
// entries `focus` names, each as FillMatchView would hold it; view.lookAround fills them in full.
// `view` must stay where it is until then.
void GlanceAtMatch(sw::Scene& scene, MatchView& view, const MatchView::Focus& focus);
