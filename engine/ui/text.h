#pragma once

#include "engine/ui/font_cache.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

#include <string>
#include <vector>

namespace sw {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// A text label: UTF-8 text in DejaVu Sans (bold for titles) at fontSize UI units per em, laid
// out in its rectangle by `alignment`, broken at spaces to fit its width when `wrap` is on, and
// at '\n' always. A text is not a raycast target unless asked, so that labels never take a press
// from what lies under them.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 40.0f;
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  float lineSpacing = 1.0f;
  bool wrap = true;
  // A copy drawn under the text, `shadowOffset` UI units away; none while its alpha is 0.
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
  Vec2 shadowOffset{0.0f, -4.0f};
  // A rim of outlineWidth UI units around every glyph, for labels over the 3D scene; none while
  // its alpha is 0.
  Color outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
  float outlineWidth = 3.0f;
  // Draws smaller than fontSize when the text would not fit its rectangle otherwise.
  bool shrinkToFit = false;
  // One line that does not fit its rectangle's width (wrap off) leaves out its first characters
  // until the rest fits with room for the caret: the end of the text stays in view, as in a
  // one-line field that scrolls while it fills.
  bool scrollToEnd = false;

  // A caret after the text (an input field's), in the text's colour.
  void SetCaretVisible(bool visible) { _caretVisible = visible; }

  void Populate(UIMesh& mesh, const UIDrawContext& context) override;

  // Figures of the last layout, in the element's frame: the number of lines and the pen's place
  // at the end of the text (on the last baseline).
  int lineCount() const { return static_cast<int>(_lines.size()); }
  Vec2 caretPosition() const { return _caret; }
  // The rectangle the glyphs cover.
  const Rect& textBounds() const { return _bounds; }
  // The size drawn at (below fontSize when shrunk to fit).
  float fontSizeUsed() const { return _fontSizeUsed; }

 private:
  struct Line {
    size_t begin = 0;
    size_t end = 0;
    int width = 0;  // pixels
  };

  // Fills _lines for a face and a width in pixels; false when the glyph cache started over.
  bool BreakLines(FontCache::Face& face, float maxWidth);
  // Moves the start of the single line on until it is at most maxWidth pixels wide; false when
  // the glyph cache started over.
  bool ScrollToEnd(FontCache::Face& face, float maxWidth);

  std::vector<Line> _lines;
  Vec2 _caret{0.0f};
  float _lineHeight = 0.0f;
  Rect _bounds;
  bool _caretVisible = false;
  float _fontSizeUsed = 0.0f;
};

}  // namespace sw
