#pragma once

#include "engine/ui/graphic.h"

#include <string>

namespace sw {

struct Sprite;

// A picture (by name, from SpriteLibrary) or a plain colour filling the element's rectangle,
// multiplied by `color` (alpha included). A picture with a nine-slice border keeps its corners
// at borderScale UI units per picture pixel and stretches only its middle, so that rounded
// panels and buttons stay round at any size. `preserveAspect` fits a picture without a border
// into the rectangle without stretching it. A shadow colour with alpha draws a soft rounded
// shadow under the image, shifted by shadowOffset.
class Image : public Graphic {
 public:
  std::string sprite;
  bool preserveAspect = false;
  float borderScale = 1.0f;
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
  Vec2 shadowOffset{0.0f, -14.0f};

  // The picture drawn: the named one, or the plain white one when the name is empty or unknown.
  const Sprite& activeSprite() const;

  void Populate(UIMesh& mesh, const UIDrawContext& context) override;
};

}  // namespace sw
