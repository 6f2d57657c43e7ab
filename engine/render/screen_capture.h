#pragma once

#include <string>

namespace sw {

// The engine's screen capture: the last rendered frame (3D and UI) as a PNG of the screen's size.
class ScreenCapture {
 public:
  // Writes the picture to `path` (the folder must exist). False with a message when nothing has
  // been rendered (a headless run) or the file cannot be written.
  static bool CaptureToPNG(const std::string& path, std::string* error);
};

}  // namespace sw
