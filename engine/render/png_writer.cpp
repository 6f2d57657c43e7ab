/*
 * Flips the picture's rows in place and writes them as a PNG through stb_image_write.
 */
#include "engine/render/png_writer.h"

#include <algorithm>

#include <stb/stb_image_write.h>

namespace sw {

bool WritePNG(const std::string& path, std::vector<uint8_t>& bottomUpRgba, int width, int height) {
  const size_t stride = static_cast<size_t>(width) * 4;
  if (width <= 0 || height <= 0 || bottomUpRgba.size() < stride * height) {
    return false;
  }
  // With 5 rows, 0 swaps with 4 and 1 with 3; the middle row stays.
  for (int top = 0, bottom = height - 1; top < bottom; top++, bottom--) {
    std::swap_ranges(bottomUpRgba.begin() + top * stride, bottomUpRgba.begin() + (top + 1) * stride,
                     bottomUpRgba.begin() + bottom * stride);
  }
  return stbi_write_png(path.c_str(), width, height, 4, bottomUpRgba.data(),
                        static_cast<int>(stride)) != 0;
}

}  // namespace sw
