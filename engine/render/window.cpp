#include "engine/render/window.h"

namespace sw {

Window::~Window() = default;

std::unique_ptr<Window> Window::Open(int /*w*/, int /*h*/, const std::string& /*title*/,
                                     std::string* error) {
  if (error != nullptr) {
    *error = "the window is not built yet";
  }
  return nullptr;
}

Window* Window::Current() {
  return nullptr;
}

bool Window::PumpEvents() {
  return true;
}

void Window::SetFullscreen(bool fullscreen) {
  _fullscreen = fullscreen;
}

void Window::SetSwapInterval(int /*interval*/) {}

void Window::Present() {}

bool Window::SavePNG(const std::string& /*path*/, std::string* /*error*/) {
  return false;
}

void Window::UpdateSize() {}

}  // namespace sw
