#include "engine/ui/text.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"
#include "ui_test_scene.h"

#include <gtest/gtest.h>

#include <string>

namespace sw::test {
namespace {

class TextTest : public UISceneTest {
 protected:
  Text* MakeText(const std::string& content, Vec2 size, float fontSize = 40) {
    canvas = canvas != nullptr ? canvas : MakeCanvas();
    RectTransform* rect = MakeCentered(&canvas->gameObject(), "Label", {0, 0}, size);
    Text* text = rect->gameObject().AddComponent<Text>();
    text->text = content;
    text->fontSize = fontSize;
    return text;
  }
  void Build() { scene->System<UISystem>().BuildMesh(); }

  Canvas* canvas = nullptr;
};

// Where the glyphs of a short label fall in a 600 x 200 rectangle, for each alignment.
TEST_F(TextTest, AlignmentPlacesTheTextInItsRectangle) {
  Text* text = MakeText("Level 12", {600, 200});
  const Rect r = text->rectTransform()->rect();
  for (int a = 0; a < 9; ++a) {
    SCOPED_TRACE(a);
    text->alignment = static_cast<TextAnchor>(a);
    Build();
    const Rect b = text->textBounds();
    ASSERT_GT(b.width, 100.0f);
    EXPECT_LT(b.height, 60.0f);
    const int column = a % 3;
    const int row = a / 3;
    if (column == 0) {
      EXPECT_NEAR(b.x, r.x, 6.0f);
    } else if (column == 1) {
      EXPECT_NEAR(b.center().x, r.center().x, 4.0f);
    } else {
      EXPECT_NEAR(b.max().x, r.max().x, 6.0f);
    }
    if (row == 0) {
      EXPECT_NEAR(b.max().y, r.max().y, 14.0f);
      EXPECT_LE(b.max().y, r.max().y);
    } else if (row == 1) {
      EXPECT_NEAR(b.center().y, r.center().y, 8.0f);
    } else {
      EXPECT_NEAR(b.y, r.y, 14.0f);
      EXPECT_GE(b.y, r.y);
    }
  }
}

TEST_F(TextTest, LongTextBreaksAtSpacesToFitItsWidth) {
  Text* text = MakeText("Bartholomew Hamiltion Douglas", {300, 400});
  Build();
  EXPECT_EQ(text->lineCount(), 3);
  EXPECT_LE(text->textBounds().width, 300.0f);

  text->wrap = false;
  Build();
  EXPECT_EQ(text->lineCount(), 1);
  EXPECT_GT(text->textBounds().width, 300.0f);

  text->text = "+57\ncoins";  // a break always breaks
  Build();
  EXPECT_EQ(text->lineCount(), 2);

  text->wrap = true;
  text->text = "Supercalifragilistic";  // one word wider than the box: broken anywhere
  Build();
  EXPECT_GT(text->lineCount(), 1);
  EXPECT_LE(text->textBounds().width, 300.0f);
}

// A long name in the name field stays on one line inside it, drawn smaller; a short one keeps
// its size.
TEST_F(TextTest, ShrinkToFitKeepsTextInsideItsRectangle) {
  Text* text = MakeText("player", {640, 110}, 56);
  text->wrap = false;
  text->shrinkToFit = true;
  Build();
  EXPECT_EQ(text->fontSizeUsed(), 56.0f);

  text->text = "WWWWWWWWWWWWWWWWWWWWWWWW";
  Build();
  EXPECT_EQ(text->lineCount(), 1);
  EXPECT_LT(text->fontSizeUsed(), 56.0f);
  EXPECT_LE(text->textBounds().width, 640.0f);
  EXPECT_GT(text->textBounds().width, 500.0f);
}

// Names in a writing system DejaVu lacks come from the system's fallback font, sitting on the
// same baseline as the Latin letters beside them; "?" stands only for what no font has.
TEST_F(TextTest, ChineseJapaneseAndKoreanNamesUseTheFallbackFont) {
  FontCache& cache = FontCache::Instance();
  FontCache::Face* face = cache.GetFace(false, 40);
  ASSERT_NE(face, nullptr);
  const FontCache::Glyph question = *cache.GetGlyph(*face, U'?');
  if (face->fallbacks.empty() && cache.GetGlyph(*face, U'李')->advance == question.advance) {
    GTEST_SKIP() << "no fallback font installed (fonts-droid-fallback)";
  }
  for (const char32_t cp : {U'李', U'ひ', U'김'}) {
    const FontCache::Glyph g = *cache.GetGlyph(*face, cp);
    EXPECT_GT(g.advance, question.advance) << static_cast<int>(cp);  // full width
    EXPECT_GT(g.width, question.width) << static_cast<int>(cp);
    EXPECT_GT(g.top, 0) << static_cast<int>(cp);
    EXPECT_LT(g.top, face->ascent + 2) << static_cast<int>(cp);
  }
  const FontCache::Glyph none = *cache.GetGlyph(*face, U'\U000F0000');  // private use
  EXPECT_EQ(none.advance, question.advance);
}

// More glyphs than the atlas holds: the cache starts over, the frame is laid out again, and
// nothing drawn refers to a glyph that is gone.
TEST_F(TextTest, FullGlyphAtlasStartsOver) {
  std::string many;
  for (char32_t cp = 0x21; cp < 0x7F; ++cp) {
    utf8::Append(many, cp);
  }
  for (char32_t cp = 0xC0; cp < 0x180; ++cp) {
    utf8::Append(many, cp);
  }
  for (char32_t cp = 0x410; cp < 0x450; ++cp) {
    utf8::Append(many, cp);
  }
  Text* huge = MakeText(many, {1000, 1000}, 600);
  huge->wrap = false;
  const int resets = FontCache::Instance().resets();
  Build();
  EXPECT_GT(FontCache::Instance().resets(), resets);

  huge->SetEnabled(false);
  Text* small = MakeText("ok", {200, 100});
  Build();
  EXPECT_EQ(scene->System<UISystem>().mesh().quadCount(), 2u);
  EXPECT_GT(small->textBounds().width, 0.0f);
}

}  // namespace
}  // namespace sw::test
