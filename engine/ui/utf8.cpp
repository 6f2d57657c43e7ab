/*
 * Decodes UTF-8 one code point at a time through Next, which the counting and last-character walks
 * share, so that they agree on how broken bytes are split. Append encodes a single code point, and
 * IsPrintable filters decoded ones.
 */
#include "engine/ui/utf8.h"

namespace sw::utf8 {

char32_t Next(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // pos must lie inside the text; the walks below test that before each call.
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    pos++;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    pos++;
    return kReplacement;
  }
  if (pos + extra >= text.size()) {  // cut short
    pos++;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      pos++;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // The minimum rejects overlong forms: the bytes C0 80 decode to 0, which is below the 0x80 that
  // two bytes start at.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    pos++;
    return kReplacement;
  }
  pos += extra + 1;
  return cp;
}

void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC, for example, comes out as E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Length(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size();) {
    Next(text, pos);
    count++;
  }
  return count;
}

bool IsPrintable(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
    return false;
  }
  if (cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF || cp == kReplacement) {
    return false;
  }
  // The mask ignores the plane and the lowest bit, so it matches the last two values of each
  // plane, such as U+1FFFE and U+1FFFF.
  if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) {
    return false;
  }
  return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Walks from the start by Next's rules, so a stray byte at the end counts as a code point of its
// own.
size_t LastCodePointStart(std::string_view text) {
  size_t last = 0;
  for (size_t pos = 0; pos < text.size();) {
    last = pos;
    Next(text, pos);
  }
  return last;
}

}  // namespace sw::utf8
