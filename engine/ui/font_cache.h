#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _TTF_Font;

namespace sw {

// Rasterised glyphs of the UI's two faces (DejaVu Sans, and its bold for titles), one set per
// pixel size, kept in the glyph rows of the UI atlas. A character DejaVu lacks (Chinese,
// Japanese, Korean) is drawn from a system fallback font where one is installed (Droid Sans
// Fallback on Debian, the system's CJK font on Android); only a character no font has is "?". When
// those rows are full the cache starts over (resets() counts it), and whoever was laying out text
// lays it out again.
class FontCache {
 public:
  // A glyph in pixels: its place in the atlas, the offset of its picture's top-left corner from
  // the pen on the baseline (left, and top upwards), and the pen's advance.
  struct Glyph {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
  };
  struct Face {
    _TTF_Font* font = nullptr;
    // The fallback fonts at the same size, in order, opened on the first character DejaVu lacks.
    std::vector<_TTF_Font*> fallbacks;
    bool fallbacksOpened = false;
    int pixelSize = 0;
    int ascent = 0;
    int descent = 0;  // negative, below the baseline
    int lineSkip = 0;
    std::unordered_map<char32_t, Glyph> glyphs;
  };

  static constexpr int kMinPixelSize = 4;
  static constexpr int kMaxPixelSize = 256;

  static FontCache& Instance();
  ~FontCache();

  // The face at a pixel size (clamped to the limits above); null when the font file cannot be
  // opened (logged once).
  Face* GetFace(bool bold, int pixelSize);
  // The glyph of a code point (a missing one falls back to '?'); null when the atlas is full
  // (then the cache has started over).
  const Glyph* GetGlyph(Face& face, char32_t codePoint);
  int Kerning(Face& face, char32_t previous, char32_t codePoint);
  int resets() const { return _resets; }
  // Forgets every rasterised glyph, as when the atlas is full; they are drawn again as text
  // needs them (the app does this when the system runs low on memory).
  void DropGlyphs();

 private:
  FontCache() = default;
  bool Rasterise(Face& face, char32_t codePoint, Glyph& glyph);
  // The first fallback font at the face's size that has the character, or null.
  _TTF_Font* Fallback(Face& face, char32_t codePoint);
  // The face from the game's data (its "fonts/" folder), else from the system's fonts.
  _TTF_Font* OpenFace(bool bold, int pixelSize);

  std::unordered_map<int, std::unique_ptr<Face>> _faces;
  // Font files read from the game's data, by name: the font library reads them as it needs
  // glyphs, so they stay for as long as their faces.
  std::unordered_map<std::string, std::string> _fontFiles;
  std::vector<uint8_t> _scratch;
  bool _failed = false;
  int _resets = 0;
};

}  // namespace sw
