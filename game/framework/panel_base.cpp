/*
 * Shows or hides a panel by switching its own object's active flag.
 */
#include "game/framework/panel_base.h"

#include "engine/core/game_object.h"

void PanelBase::Open() {
  gameObject().SetActive(true);
}
void PanelBase::Close() {
  gameObject().SetActive(false);
}
