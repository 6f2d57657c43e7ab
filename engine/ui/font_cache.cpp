#include "engine/ui/font_cache.h"

#include "engine/core/log.h"
#include "engine/fields/data_folder.h"
#include "engine/ui/ui_atlas.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace sw {
namespace {

// Where the faces are looked for when the game's data ships none (the desktop's data does not:
// Debian's fonts-dejavu-core has them; a phone's data archive carries them in "fonts/").
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr size_t kMaxFontFileBytes = 32u << 20;

// Fonts with the CJK characters, tried in order for each character: Debian's
// fonts-droid-fallback (its full file lacks Hangul, which the other has), then Android's system
// fonts of the releases we run on.
constexpr const char* kFallbackFonts[] = {
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf",
    "/system/fonts/NotoSansCJK-Regular.ttc",
    "/system/fonts/DroidSansFallback.ttf",
    "/system/fonts/DroidSansFallbackFull.ttf",
};

}  // namespace

FontCache& FontCache::Instance() {
  static FontCache cache;
  return cache;
}

TTF_Font* FontCache::OpenFace(bool bold, int pixelSize) {
  const std::string name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  const std::string shipped = DataFolder() + "/fonts/" + name;
  if (!_fontFiles.contains(name) && DataFileExists(shipped)) {
    std::string bytes;
    std::string why;
    if (ReadDataFile(shipped, kMaxFontFileBytes, bytes, &why)) {
      _fontFiles.emplace(name, std::move(bytes));
    } else {
      Log::Warning("UI: " + shipped + ": " + why);
    }
  }
  if (auto it = _fontFiles.find(name); it != _fontFiles.end()) {
    if (SDL_RWops* file =
            SDL_RWFromConstMem(it->second.data(), static_cast<int>(it->second.size()))) {
      if (TTF_Font* font = TTF_OpenFontRW(file, 1, pixelSize)) {
        return font;
      }
    }
  }
  const std::string path = std::string(kSystemFontFolder) + name;
  if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
    if (TTF_Font* font = TTF_OpenFontRW(file, 1, pixelSize)) {
      return font;
    }
  }
  return nullptr;
}

FontCache::~FontCache() {
  for (auto& [key, face] : _faces) {
    if (TTF_WasInit()) {
      if (face->font != nullptr) {
        TTF_CloseFont(face->font);
      }
      for (TTF_Font* fallback : face->fallbacks) {
        TTF_CloseFont(fallback);
      }
    }
  }
}

TTF_Font* FontCache::Fallback(Face& face, char32_t codePoint) {
  if (!face.fallbacksOpened) {
    face.fallbacksOpened = true;
    for (const char* path : kFallbackFonts) {
      if (SDL_RWops* file = SDL_RWFromFile(path, "rb")) {
        if (TTF_Font* font = TTF_OpenFontRW(file, 1, face.pixelSize)) {
          TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
          face.fallbacks.push_back(font);
        }
      }
    }
  }
  for (TTF_Font* font : face.fallbacks) {
    if (TTF_GlyphIsProvided32(font, codePoint)) {
      return font;
    }
  }
  return nullptr;
}

FontCache::Face* FontCache::GetFace(bool bold, int pixelSize) {
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  const int key = pixelSize * 2 + (bold ? 1 : 0);
  if (auto it = _faces.find(key); it != _faces.end()) {
    return it->second.get();
  }
  if (_failed) {
    return nullptr;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Log::Error(std::string("UI: cannot start the font library: ") + TTF_GetError());
    _failed = true;
    return nullptr;
  }
  TTF_Font* font = OpenFace(bold, pixelSize);
  if (font == nullptr) {
    Log::Error(std::string("UI: cannot open the UI font (") + TTF_GetError() +
               "); texts are not drawn. Install fonts-dejavu-core.");
    _failed = true;
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  auto face = std::make_unique<Face>();
  face->font = font;
  face->pixelSize = pixelSize;
  face->ascent = TTF_FontAscent(font);
  face->descent = TTF_FontDescent(font);
  face->lineSkip = TTF_FontLineSkip(font);
  Face* raw = face.get();
  _faces.emplace(key, std::move(face));
  return raw;
}

const FontCache::Glyph* FontCache::GetGlyph(Face& face, char32_t codePoint) {
  if (auto it = face.glyphs.find(codePoint); it != face.glyphs.end()) {
    return &it->second;
  }
  Glyph glyph;
  if (!Rasterise(face, codePoint, glyph)) {
    // The glyph rows are full: start over; the caller lays its text out again.
    DropGlyphs();
    return nullptr;
  }
  return &face.glyphs.emplace(codePoint, glyph).first->second;
}

void FontCache::DropGlyphs() {
  UIAtlas::Instance().ClearGlyphs();
  for (auto& [key, face] : _faces) {
    face->glyphs.clear();
  }
  _resets++;
}

int FontCache::Kerning(Face& face, char32_t previous, char32_t codePoint) {
  if (previous == 0 || !TTF_GlyphIsProvided32(face.font, previous) ||
      !TTF_GlyphIsProvided32(face.font, codePoint)) {
    return 0;  // no kerning across fonts
  }
  return TTF_GetFontKerningSizeGlyphs32(face.font, previous, codePoint);
}

bool FontCache::Rasterise(Face& face, char32_t codePoint, Glyph& glyph) {
  TTF_Font* font = face.font;
  if (!TTF_GlyphIsProvided32(font, codePoint)) {
    if (TTF_Font* fallback = Fallback(face, codePoint)) {
      font = fallback;
    } else {
      codePoint = '?';
    }
  }
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
  int advance = 0;
  if (TTF_GlyphMetrics32(font, codePoint, &minX, &maxX, &minY, &maxY, &advance) != 0) {
    return true;  // nothing to draw; an empty glyph
  }
  glyph.advance = advance;
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, codePoint, SDL_Color{255, 255, 255, 255});
  if (rendered == nullptr) {
    return true;
  }
  // NOTE: the surface is 32-bit ARGB with rows `pitch` bytes apart (padded); other formats are
  // converted first. Its pen origin sits at the left edge, or further right by the ink that
  // reaches left of the pen; its top row is the line's ascent above the baseline.
  SDL_Surface* surface = rendered;
  if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
    surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (surface == nullptr) {
      return true;
    }
  }
  SDL_LockSurface(surface);
  const auto alphaAt = [&](int x, int y) {
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t px = 0;
    std::memcpy(&px, row + x * 4, 4);
    return static_cast<uint8_t>(px >> 24);
  };
  // Crop to the ink.
  int x0 = surface->w;
  int y0 = surface->h;
  int x1 = -1;
  int y1 = -1;
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      if (alphaAt(x, y) != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  bool placed = true;
  if (x1 >= x0) {
    const int w = x1 - x0 + 1;
    const int h = y1 - y0 + 1;
    const int originX = std::max(0, -minX);
    if (UIAtlas::Instance().Allocate(UIAtlas::Region::Glyphs, w, h, glyph.x, glyph.y)) {
      _scratch.assign(static_cast<size_t>(w) * h * 4, 255);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          _scratch[(static_cast<size_t>(y) * w + x) * 4 + 3] = alphaAt(x0 + x, y0 + y);
        }
      }
      UIAtlas::Instance().Write(glyph.x, glyph.y, w, h, _scratch.data(), w * 4);
      glyph.width = w;
      glyph.height = h;
      glyph.left = x0 - originX;
      glyph.top = TTF_FontAscent(font) - y0;
    } else {
      placed = false;
    }
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return placed;
}

}  // namespace sw
