#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace sw {

class RectTransform;
class UIMesh;
struct UIDrawContext;

// The base of everything a canvas draws (images, texts). Graphics draw in hierarchy order, each
// over the ones before it. A graphic with raycastTarget is what the pointer hits: the topmost
// one under the pointer takes the press, and the button or input field on it or above it in
// the hierarchy gets it.
class Graphic : public Component {
 public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool raycastTarget = true;

  RectTransform* rectTransform() const;

  // Multiplied into the colour when drawn: the look a button gives its graphic.
  const Color& tint() const { return _tint; }
  void SetTint(const Color& tint) { _tint = tint; }
  Color drawColor() const {
    return {color.r * _tint.r, color.g * _tint.g, color.b * _tint.b, color.a * _tint.a};
  }

  // Adds the graphic's quads to the frame's mesh, in world coordinates.
  virtual void Populate(UIMesh& mesh, const UIDrawContext& context) = 0;

 private:
  Color _tint{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace sw
