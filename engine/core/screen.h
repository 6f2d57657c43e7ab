#pragma once

namespace sw {

// The size of the screen (the window's drawable, or the --size of a headless run) in pixels.
class Screen {
 public:
  static int width() { return _width; }
  static int height() { return _height; }
  static void SetSize(int width, int height) {
    _width = width;
    _height = height;
  }

 private:
  static inline int _width = 540;
  static inline int _height = 960;
};

}  // namespace sw
