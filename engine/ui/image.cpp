/*
 * Turns an image into quads for the frame's mesh. Populate takes the element's rectangle in its
 * own frame, adds the shadow first so that the picture covers it, then fits and adds the picture.
 * Both go through AddSliced, which emits a single quad for a borderless sprite and up to nine for
 * a bordered one.
 */
#include "engine/ui/image.h"

#include "engine/fields/component_fields.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_library.h"
#include "engine/ui/ui_mesh.h"

#include <algorithm>

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<Image>("Image")
      .Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("borderScale", &Image::borderScale, {.min = 0, .max = 100})
      .Field("shadowColor", &Image::shadowColor)
      .Field("shadowOffset", &Image::shadowOffset);
  return true;
}();

// Draws a picture over `r`, nine-sliced when it has a border.
void AddSliced(UIMesh& mesh, const Mat4& toWorld, const Rect& r, const Sprite& sprite,
               float borderScale, const Color& color) {
  const Vec4& b = sprite.border;
  if (b == Vec4(0.0f)) {
    mesh.AddQuad(toWorld, r, sprite.uvMin, sprite.uvMax, color);
    return;
  }
  // Borders in UI units, shrunk together when the rectangle is smaller than both borders.
  Vec4 units = b * borderScale;
  // Borders of 30 and 30 in a width of 40 give fitX = 40 / 60, so each shrinks to 20 and the
  // middle column vanishes instead of the corners overlapping.
  const float fitX = units.x + units.z > r.width ? r.width / (units.x + units.z) : 1.0f;
  const float fitY = units.y + units.w > r.height ? r.height / (units.y + units.w) : 1.0f;
  units *= Vec4(fitX, fitY, fitX, fitY);
  const float xs[4] = {r.x, r.x + units.x, r.x + r.width - units.z, r.x + r.width};
  const float ys[4] = {r.y, r.y + units.y, r.y + r.height - units.w, r.y + r.height};
  const Vec2 uvSpan = sprite.uvMax - sprite.uvMin;
  // Texture cuts use the unscaled border in picture pixels, so a shrunken corner still shows its
  // whole picture, only smaller.
  const float us[4] = {sprite.uvMin.x, sprite.uvMin.x + uvSpan.x * b.x / sprite.width,
                       sprite.uvMax.x - uvSpan.x * b.z / sprite.width, sprite.uvMax.x};
  const float vs[4] = {sprite.uvMin.y, sprite.uvMin.y + uvSpan.y * b.y / sprite.height,
                       sprite.uvMax.y - uvSpan.y * b.w / sprite.height, sprite.uvMax.y};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      // A zero border or a used-up middle leaves a cell without area, which needs no quad.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) {
        continue;
      }
      mesh.AddQuad(toWorld, Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                   {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, color);
    }
  }
}

}  // namespace

const Sprite& Image::activeSprite() const {
  if (!sprite.empty()) {
    if (const Sprite* found = SpriteLibrary::Find(sprite)) {
      return *found;
    }
  }
  return SpriteLibrary::White();
}

void Image::Populate(UIMesh& mesh, const UIDrawContext&) {
  RectTransform* rt = rectTransform();
  if (rt == nullptr) {
    return;
  }
  const Mat4& toWorld = transform().localToWorld();
  Rect r = rt->rect();
  const Sprite& picture = activeSprite();
  const Color c = drawColor();
  if (shadowColor.a > 0.0f && c.a > 0.0f) {
    // The shadow picture's blur reaches 24 pixels either side of its edge.
    if (const Sprite* shadow = SpriteLibrary::Find("soft_shadow")) {
      // Scaled like the shadow's border, so at a borderScale of 0.5 it reaches out 12 units on
      // each side.
      const float spread = 24.0f * borderScale;
      const Rect s{r.x + shadowOffset.x - spread, r.y + shadowOffset.y - spread,
                   r.width + 2.0f * spread, r.height + 2.0f * spread};
      Color sc = shadowColor;
      // The shadow fades along with the image, tint included.
      sc.a *= c.a;
      AddSliced(mesh, toWorld, s, *shadow, borderScale, sc);
    }
  }
  // A zero height would break the divisions below, and a bordered picture stretches by its middle
  // instead.
  if (preserveAspect && picture.border == Vec4(0.0f) && picture.height > 0 && r.height > 0.0f) {
    const float aspect = static_cast<float>(picture.width) / picture.height;
    // A square picture in a 200 by 100 rectangle gets w = 100. With a centred pivot, x moves from
    // -100 to -50, so the spare width is shared by the pivot's fractions.
    if (r.width / r.height > aspect) {
      const float w = r.height * aspect;
      r.x += (r.width - w) * rt->pivot.x;
      r.width = w;
    } else {
      const float h = r.width / aspect;
      r.y += (r.height - h) * rt->pivot.y;
      r.height = h;
    }
  }
  AddSliced(mesh, toWorld, r, picture, borderScale, c);
}

}  // namespace sw
