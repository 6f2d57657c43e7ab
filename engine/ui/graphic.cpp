/*
 * Looks up the rectangle among its own object's components at each call.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace sw {

RectTransform* Graphic::rectTransform() const {
  return gameObject().GetComponent<RectTransform>();
}

}  // namespace sw
