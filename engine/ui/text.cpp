/*
 * Lays a string out as lines of glyphs and adds their quads to a UI mesh. Populate measures in
 * font pixels through BreakLines, may shrink the font or cut the start of a single line, then
 * places the block and emits shadow, outline, text and caret in that order, so that later ones
 * cover earlier ones. Lines hold byte offsets into the text and widths in pixels; k turns pixels
 * into UI units. A null glyph ends the work early, because the cache has started over and glyph
 * places read before may no longer hold.
 */
#include "engine/ui/text.h"

#include "engine/fields/component_fields.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_library.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_mesh.h"
#include "engine/ui/utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sw {
namespace {

const bool kRegistered = [] {
  EnumNames<TextAnchor>::Register({{"UpperLeft", TextAnchor::UpperLeft},
                                   {"UpperCenter", TextAnchor::UpperCenter},
                                   {"UpperRight", TextAnchor::UpperRight},
                                   {"MiddleLeft", TextAnchor::MiddleLeft},
                                   {"MiddleCenter", TextAnchor::MiddleCenter},
                                   {"MiddleRight", TextAnchor::MiddleRight},
                                   {"LowerLeft", TextAnchor::LowerLeft},
                                   {"LowerCenter", TextAnchor::LowerCenter},
                                   {"LowerRight", TextAnchor::LowerRight}});
  Fields<Text>("Text")
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize, {.min = 1, .max = 1000})
      .Field("bold", &Text::bold)
      .Field("alignment", &Text::alignment)
      .Field("lineSpacing", &Text::lineSpacing, {.min = 0, .max = 10})
      .Field("wrap", &Text::wrap)
      .Field("color", &Text::color)
      .Field("shadowColor", &Text::shadowColor)
      .Field("shadowOffset", &Text::shadowOffset)
      .Field("outlineColor", &Text::outlineColor)
      .Field("outlineWidth", &Text::outlineWidth, {.min = 0, .max = 100})
      .Field("shrinkToFit", &Text::shrinkToFit)
      .Field("scrollToEnd", &Text::scrollToEnd)
      .Field("raycastTarget", &Text::raycastTarget);
  return true;
}();

}  // namespace

// Greedy breaking: glyphs are added until the next would pass maxWidth, then the line goes back to
// its last space, or splits the word when it has none. It appends to _lines, so callers clear the
// list first. Empty text still gives one empty line, and a trailing '\n' gives an empty last line
// for the caret to stand on.
bool Text::BreakLines(FontCache::Face& face, float maxWidth) {
  FontCache& cache = FontCache::Instance();
  const std::string_view s = text;
  size_t pos = 0;
  while (true) {
    Line line{pos, s.size(), 0};
    int width = 0;
    size_t breakEnd = std::string::npos;
    size_t breakNext = 0;
    int widthAtBreak = 0;
    char32_t previous = 0;
    size_t next = s.size();
    bool more = false;
    while (pos < s.size()) {
      const size_t start = pos;
      const char32_t cp = utf8::Next(s, pos);
      if (cp == '\n') {
        line.end = start;
        next = pos;
        more = true;
        break;
      }
      const FontCache::Glyph* glyph = cache.GetGlyph(face, cp);
      if (glyph == nullptr) {
        return false;
      }
      const int step = cache.Kerning(face, previous, cp) + glyph->advance;
      // The start > line.begin test lets the first glyph of a line through however narrow the
      // rectangle is; without it the loop would push empty lines for ever.
      if (wrap && width + step > maxWidth && start > line.begin) {
        if (breakEnd != std::string::npos) {
          // The space is dropped: with advances of 10, no kerning and maxWidth 35, "ab cd"
          // overflows at c, so the line is "ab", 20 wide, and the next begins at c.
          line.end = breakEnd;
          width = widthAtBreak;
          next = breakNext;
        } else {
          line.end = start;
          next = start;
        }
        more = true;
        break;
      }
      if (cp == ' ') {
        breakEnd = start;
        breakNext = pos;
        widthAtBreak = width;
      }
      width += step;
      previous = cp;
    }
    line.width = width;
    _lines.push_back(line);
    if (!more) {
      return true;
    }
    pos = next;
  }
}

// Drops one code point at a time from the front and measures the rest again from scratch, as the
// new first glyph has no kerning with one before it. Six glyphs of 10 with maxWidth 35 become the
// last three, 30 wide.
bool Text::ScrollToEnd(FontCache::Face& face, float maxWidth) {
  FontCache& cache = FontCache::Instance();
  const std::string_view s = text;
  Line& line = _lines.front();
  while (line.width > maxWidth && line.begin < line.end) {
    utf8::Next(s, line.begin);
    int width = 0;
    char32_t previous = 0;
    for (size_t p = line.begin; p < line.end;) {
      const char32_t cp = utf8::Next(s, p);
      const FontCache::Glyph* glyph = cache.GetGlyph(face, cp);
      if (glyph == nullptr) {
        return false;
      }
      width += cache.Kerning(face, previous, cp) + glyph->advance;
      previous = cp;
    }
    line.width = width;
  }
  return true;
}

void Text::Populate(UIMesh& mesh, const UIDrawContext& context) {
  _lines.clear();
  RectTransform* rt = rectTransform();
  if (rt == nullptr) {
    return;
  }
  const Rect r = rt->rect();
  FontCache& cache = FontCache::Instance();
  const int pixelSize = static_cast<int>(std::lround(fontSize * context.pixelsPerUnit));
  FontCache::Face* face = cache.GetFace(bold, pixelSize);
  if (face == nullptr || fontSize <= 0.0f) {
    return;
  }
  float size = fontSize;
  // The face has a whole pixel size, so k makes up for the rounding: 15 units at 1.5 pixels per
  // unit ask for 22.5, and a face of 23 is scaled by 15 / 23.
  float k = size / static_cast<float>(face->pixelSize);  // UI units per pixel
  const float unlimited = std::numeric_limits<float>::max();
  if (!BreakLines(*face, wrap ? r.width / k : unlimited)) {
    return;  // the glyph cache started over; the next build lays the text out again
  }
  if (shrinkToFit) {
    int widest = 0;
    for (const Line& line : _lines) {
      widest = std::max(widest, line.width);
    }
    const float height =
        ((static_cast<float>(_lines.size()) - 1.0f) * face->lineSkip * lineSpacing +
         (face->ascent - face->descent)) *
        k;
    float factor = 1.0f;
    if (widest * k > r.width && widest > 0) {
      factor = r.width / (widest * k);
    }
    if (height > r.height && height > 0.0f) {
      factor = std::min(factor, r.height / height);
    }
    if (factor < 1.0f) {
      size = fontSize * factor;
      face = cache.GetFace(bold, static_cast<int>(size * context.pixelsPerUnit));
      if (face == nullptr) {
        return;
      }
      k = size / static_cast<float>(face->pixelSize);
      _lines.clear();
      if (!BreakLines(*face, wrap ? r.width / k : unlimited)) {
        return;
      }
    }
  }
  if (scrollToEnd && !wrap && _lines.size() == 1) {
    // Room for the caret: its offset and width (below).
    const float caretRoom = size * 0.11f + 2.0f / context.pixelsPerUnit;
    // For size 40 at one pixel per unit the caret's room is 4.4 + 2 units, and a rectangle
    // narrower than that asks for width 0 rather than a negative one.
    if (!ScrollToEnd(*face, std::max(r.width - caretRoom, 0.0f) / k)) {
      return;
    }
  }
  _fontSizeUsed = size;
  const std::string_view s = text;

  // Place the block.
  _lineHeight = face->lineSkip * lineSpacing * k;
  const float ascent = face->ascent * k;
  const float blockHeight =
      (static_cast<float>(_lines.size()) - 1.0f) * _lineHeight + (face->ascent - face->descent) * k;
  // This relies on the enum listing its values row by row in threes: MiddleRight is 5, which gives
  // column 2 and row 1.
  const int column = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  float top = r.y + r.height;
  if (row == 1) {
    top = r.y + r.height * 0.5f + blockHeight * 0.5f;
  } else if (row == 2) {
    top = r.y + blockHeight;
  }
  const auto lineStart = [&](const Line& line) {
    const float w = line.width * k;
    return column == 0 ? r.x : (column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w);
  };

  const Mat4& toWorld = transform().localToWorld();
  Vec2 snap(0.0f);
  if (context.pixelSnap && !_lines.empty()) {
    // Whole pixels for the first pen position keep the glyphs as sharp as they were drawn.
    const Vec3 world = Vec3(toWorld * Vec4(lineStart(_lines[0]), top - ascent, 0.0f, 1.0f));
    // The way to the nearest whole pixel, turned back into UI units: a pen at 100.3 with 2 pixels
    // per unit moves by -0.15. One shift serves the whole block, so lines keep their places
    // relative to each other.
    snap = (glm::round(Vec2(world)) - Vec2(world)) / context.pixelsPerUnit;
  }

  // Adds one copy of the text, moved by offset. Each full run overwrites _caret and _bounds, so
  // the plain text has to be emitted last for them to describe it and not a shifted copy.
  const auto emit = [&](const Vec2& offset, const Color& c) {
    float baseline = top - ascent + offset.y + snap.y;
    Vec2 lo(1e9f);
    Vec2 hi(-1e9f);
    for (const Line& line : _lines) {
      float pen = lineStart(line) + offset.x + snap.x;
      char32_t previous = 0;
      for (size_t p = line.begin; p < line.end;) {
        const char32_t cp = utf8::Next(s, p);
        const FontCache::Glyph* glyph = cache.GetGlyph(*face, cp);
        if (glyph == nullptr) {
          return;
        }
        pen += cache.Kerning(*face, previous, cp) * k;
        if (glyph->width > 0) {
          const Rect quad{pen + glyph->left * k, baseline + (glyph->top - glyph->height) * k,
                          glyph->width * k, glyph->height * k};
          mesh.AddQuad(toWorld, quad,
                       UIAtlas::UV(static_cast<float>(glyph->x),
                                   static_cast<float>(glyph->y + glyph->height)),
                       UIAtlas::UV(static_cast<float>(glyph->x + glyph->width),
                                   static_cast<float>(glyph->y)),
                       c);
          lo = glm::min(lo, quad.min());
          hi = glm::max(hi, quad.max());
        }
        pen += glyph->advance * k;
        previous = cp;
      }
      _caret = Vec2(pen, baseline);
      baseline -= _lineHeight;
    }
    // lo and hi start out crossed, so hi.x stays below lo.x when no quad was added, and the bounds
    // shrink to a point at the caret.
    _bounds = hi.x >= lo.x ? Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}
                           : Rect{_caret.x, _caret.y, 0.0f, 0.0f};
  };
  Color shadow = shadowColor;
  shadow.a *= drawColor().a;
  if (shadow.a > 0.0f) {
    emit(shadowOffset, shadow);
  }
  Color outline = outlineColor;
  outline.a *= drawColor().a;
  if (outline.a > 0.0f && outlineWidth > 0.0f) {
    // About 1 / sqrt(2), so the diagonal copies lie as far from the centre as the straight ones.
    // With a shadow as well, a visible glyph costs ten quads.
    constexpr float kDiagonal = 0.7071f;
    const Vec2 around[8] = {{1, 0},
                            {-1, 0},
                            {0, 1},
                            {0, -1},
                            {kDiagonal, kDiagonal},
                            {-kDiagonal, kDiagonal},
                            {kDiagonal, -kDiagonal},
                            {-kDiagonal, -kDiagonal}};
    for (const Vec2& direction : around) {
      emit(direction * outlineWidth, outline);
    }
  }
  emit(Vec2(0.0f), drawColor());
  if (_caretVisible) {
    const Sprite& white = SpriteLibrary::White();
    const float width = std::max(size * 0.07f, 2.0f / context.pixelsPerUnit);
    const Rect caret{_caret.x + size * 0.04f, _caret.y + face->descent * k, width,
                     (face->ascent - face->descent) * k};
    mesh.AddQuad(toWorld, caret, white.uvMin, white.uvMax, drawColor());
  }
}

}  // namespace sw
