#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sw {

// Writes RGBA pixels read from GL (rows bottom-up) as a PNG (rows top-down). The rows are
// flipped in place.
bool WritePNG(const std::string& path, std::vector<uint8_t>& bottomUpRgba, int width, int height);

}  // namespace sw
