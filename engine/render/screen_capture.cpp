/*
 * Joins two steps: the active renderer reads back its last frame as RGBA pixels, and the PNG
 * writer stores them at the path.
 */
#include "engine/render/screen_capture.h"

#include <cstdint>
#include <vector>

#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"

namespace sw {

bool ScreenCapture::CaptureToPNG(const std::string& path, std::string* error) {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  const Renderer* renderer = Renderer::Active();
  if (renderer == nullptr || !renderer->ReadLastFrame(pixels, width, height)) {
    if (error != nullptr) {
      *error = "no frame to capture (nothing has been rendered)";
    }
    return false;
  }
  // The rows are passed on bottom up, the same order in which Window::SavePNG hands them over.
  if (!WritePNG(path, pixels, width, height)) {
    if (error != nullptr) {
      *error = "cannot write " + path;
    }
    return false;
  }
  return true;
}

}  // namespace sw
