#include "engine/render/window.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/on_demand_rendering.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/render/driver_leak_guard.h"
#include "engine/render/png_writer.h"

namespace sw {
namespace {

// The left stick, right and up positive; zero inside the rest zone every stick has.
Vec2 LeftStick(SDL_GameController* pad) {
  constexpr float kFull = 32767.0f;
  constexpr float kRest = 0.25f;
  const Vec2 v{SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) / kFull,
               -SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) / kFull};
  return v.x * v.x + v.y * v.y < kRest * kRest ? Vec2(0.0f) : v;
}

void SetError(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
}

}  // namespace

Window::~Window() {
  const DriverLeakGuard guard;
  if (_context != nullptr) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  }
  if (_window != nullptr) {
    SDL_DestroyWindow(_window);
  }
  if (_pad != nullptr) {
    SDL_GameControllerClose(_pad);
    _pad = nullptr;
  }
  if (_padSubsystem) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    _padSubsystem = false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::DestroyContext() {
  if (_context == nullptr) {
    return;
  }
  const DriverLeakGuard guard;
  SDL_GL_MakeCurrent(_window, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  _context = nullptr;
}

bool Window::CreateContext(std::string* error) {
  if (_context != nullptr) {
    return true;
  }
  const DriverLeakGuard guard;
  // NOTE: SDL keeps the context attributes set when the window opened.
  _context = SDL_GL_CreateContext(_window);
  if (_context == nullptr) {
    SetError(error, std::string(_api == GlApi::Es ? "no OpenGL ES 3.0 context ("
                                                  : "no OpenGL 3.3 context (") +
                        SDL_GetError() + ")");
    return false;
  }
  SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
  if (epoxy_gl_version() < (_api == GlApi::Es ? 30 : 33)) {
    SetError(error, "the OpenGL driver is too old");
    return false;
  }
  _vsync = SetSwapInterval(1);
  return true;
}

std::unique_ptr<Window> Window::Open(int w, int h, const std::string& title, std::string* error,
                                     GlApi api) {
  // Touch gives its own events; the mouse must not be turned into touches or the other way.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  const bool driverRequested = requested != nullptr && *requested != '\0';
#if defined(__linux__) && !defined(__ANDROID__)
  // NOTE: without a display SDL quietly falls back to its offscreen driver: a window nobody
  // sees. Only a run that asks for that driver gets it.
  if (!driverRequested && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    SetError(error, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return nullptr;
  }
  // Only the display systems that are named are tried: a broken X display then fails in one
  // message instead of drifting through Wayland's complaints to the offscreen driver.
  if (!driverRequested) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                std::getenv("WAYLAND_DISPLAY") != nullptr ? "wayland,x11" : "x11");
  }
#endif
  const DriverLeakGuard guard;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SetError(error, std::string("no display (") + SDL_GetError() + ")");
    return nullptr;
  }
  if (!driverRequested && std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SetError(error, "no display (SDL found no video device)");
    return nullptr;
  }
  std::unique_ptr<Window> window(new Window());
  // A gamepad steers on the desktop; a window nobody sees (tests, screenshots) does without.
  if (std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen") {
    window->_padSubsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  if (api == GlApi::Es) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // NOTE: the renderer draws into a target of its own with its own depth buffer; the window's
  // buffer only receives the finished picture.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window->_window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window->_window == nullptr) {
    SetError(error, std::string("cannot open a window (") + SDL_GetError() + ")");
    return nullptr;
  }
  window->_api = api;
  if (!window->CreateContext(error)) {
    return nullptr;
  }
  window->UpdateSize();
  return window;
}

bool Window::PumpEvents() {
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          _focused = false;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          _focused = true;
          OnDemandRendering::RequestRender();
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          UpdateSize();
          OnDemandRendering::RequestRender();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          // The picture on the window is gone (it was covered): draw it again, even on a frame
          // that the render interval would skip.
          OnDemandRendering::RequestRender();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // NOTE: a mouse event SDL made up from a touch is not a second pointer, and while a
        // finger steers, the finger is the pointer.
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
            !_fingerDown) {
          int logicalW = 0;
          int logicalH = 0;
          SDL_GetWindowSize(_window, &logicalW, &logicalH);
          const float scale = logicalW > 0 ? static_cast<float>(_width) / logicalW : 1.0f;
          const Vec2 p{event.button.x * scale, _height - event.button.y * scale};
          if (event.type == SDL_MOUSEBUTTONDOWN) {
            Input::PointerDown(p);
          } else {
            Input::PointerUp(p);
          }
        }
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && !_fingerDown) {
          int logicalW = 0;
          int logicalH = 0;
          SDL_GetWindowSize(_window, &logicalW, &logicalH);
          const float scale = logicalW > 0 ? static_cast<float>(_width) / logicalW : 1.0f;
          Input::PointerMove({event.motion.x * scale, _height - event.motion.y * scale});
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The first finger down is the primary pointer until it lifts; others are ignored, and
        // so are the touches SDL makes up from a mouse (the mouse's own events count). SDL gives
        // a finger's place as a fraction of the window, top-down.
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) {
          break;
        }
        const Vec2 p{event.tfinger.x * _width, (1.0f - event.tfinger.y) * _height};
        if (event.type == SDL_FINGERDOWN && !_fingerDown && !Input::GetMouseButton(0)) {
          _fingerDown = true;
          _touch = event.tfinger.touchId;
          _finger = event.tfinger.fingerId;
          Input::PointerDown(p);
        } else if (_fingerDown && event.tfinger.touchId == _touch &&
                   event.tfinger.fingerId == _finger) {
          if (event.type == SDL_FINGERMOTION) {
            Input::PointerMove(p);
          } else if (event.type == SDL_FINGERUP) {
            _fingerDown = false;
            Input::PointerUp(p);
          }
        }
        break;
      }
      case SDL_KEYDOWN:
        if (event.key.repeat != 0) {
          Input::KeyRepeat(SDL_GetKeyName(event.key.keysym.sym));
        } else {
          if (event.key.keysym.sym == SDLK_F11) {
            SetFullscreen(!_fullscreen);
          }
          Input::KeyDown(SDL_GetKeyName(event.key.keysym.sym));
        }
        break;
      case SDL_KEYUP:
        Input::KeyUp(SDL_GetKeyName(event.key.keysym.sym));
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (_pad == nullptr) {
          _pad = SDL_GameControllerOpen(event.cdevice.which);
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (_pad != nullptr &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(_pad)) == event.cdevice.which) {
          SDL_GameControllerClose(_pad);
          _pad = nullptr;
          Input::SetLeftStick(Vec2(0.0f));
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (_pad != nullptr &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(_pad)) == event.caxis.which) {
          Input::SetLeftStick(LeftStick(_pad));
        }
        break;
      case SDL_TEXTINPUT:
        Input::Text(event.text.text);
        break;
      default:
        break;
    }
  }
  // A text field with focus wants the on-screen keyboard (and IME) on; nothing else does.
  if (Input::textInputActive() != (SDL_IsTextInputActive() == SDL_TRUE)) {
    if (Input::textInputActive()) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
  return open;
}

void Window::ReleaseHeldInput() {
  _fingerDown = false;
  Input::ReleaseHeld();
}

void Window::SetFullscreen(bool fullscreen) {
  if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    _fullscreen = fullscreen;
  }
  UpdateSize();
}

bool Window::SetSwapInterval(int interval) {
  return SDL_GL_SetSwapInterval(interval) == 0;
}

int Window::refreshRate() const {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(_window, &mode) != 0) {
    return 0;
  }
  return mode.refresh_rate;
}

void Window::Present() {
  SDL_GL_SwapWindow(_window);
}

bool Window::SavePNG(const std::string& path, std::string* error) {
  std::vector<uint8_t> rows(static_cast<size_t>(_width) * _height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  if (!WritePNG(path, rows, _width, _height)) {
    SetError(error, "cannot write " + path);
    return false;
  }
  return true;
}

void Window::UpdateSize() {
  SDL_GL_GetDrawableSize(_window, &_width, &_height);
  Screen::SetSize(_width, _height);
}

}  // namespace sw
