#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sw::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `pos` and moves `pos` past it. A malformed or overlong sequence, a
// surrogate or a value past U+10FFFF gives kReplacement and skips one byte, so that decoding
// always makes progress.
char32_t Next(std::string_view text, size_t& pos);
void Append(std::string& out, char32_t codePoint);
// The number of code points.
size_t Length(std::string_view text);
// Whether a code point may stand in a one-line text: no control characters (C0, DEL, C1), no
// line or paragraph separators, no byte-order mark, no non-characters, nothing malformed.
bool IsPrintable(char32_t codePoint);
// The byte offset where the last code point starts (0 for an empty text).
size_t LastCodePointStart(std::string_view text);

}  // namespace sw::utf8
