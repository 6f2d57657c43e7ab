#pragma once

#include <memory>
#include <string>

struct SDL_Window;

struct _SDL_GameController;

namespace sw {

// Which OpenGL the window's context speaks: 3.3 core on the desktop, ES 3.0 on phones (and on the
// desktop through Mesa, to run the phones' shader dialect).
enum class GlApi { Desktop, Es };
#ifdef __ANDROID__
constexpr GlApi kNativeGlApi = GlApi::Es;
#else
constexpr GlApi kNativeGlApi = GlApi::Desktop;
#endif

// The SDL window with its OpenGL context (also under SDL's offscreen video driver, which renders
// through an EGL pbuffer). One window per program.
class Window {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens a resizable window of w x h pixels and makes its GL context current. Null with a
  // one-line message in `error` when there is no display or no such GL.
  static std::unique_ptr<Window> Open(int w, int h, const std::string& title, std::string* error,
                                      GlApi api = kNativeGlApi);
  // Feeds the frame's SDL events to sw::Input (one primary pointer from mouse or touch, keys,
  // text) and keeps sw::Screen at the drawable size. F11 toggles full screen. Returns false when
  // the player closes the window.
  bool PumpEvents();
  // Lets go of the pointer and the keys that are held, and forgets the primary finger: what was
  // held as the app went to the background is never reported released.
  void ReleaseHeldInput();
  // False while the window has lost the input focus (the loop pauses then).
  bool focused() const { return _focused; }
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const { return _fullscreen; }
  // 0 off, 1 on; false when the driver refuses it.
  bool SetSwapInterval(int interval);
  // Whether the driver took vsync when the window opened (it may still not wait: FramePacer).
  bool vsync() const { return _vsync; }
  // The refresh rate of the window's display in Hz, 0 when the system does not say.
  int refreshRate() const;

  // The drawable size in pixels.
  int width() const { return _width; }
  int height() const { return _height; }

  // Destroys the GL context and every GL object in it, as a phone's system may while the app is
  // in the background; the scene's systems must have let go of theirs (ReleaseGpuObjects).
  void DestroyContext();
  // Makes a new GL context for the window and makes it current; false with a message.
  bool CreateContext(std::string* error);

  void Present();
  // Writes the back buffer (before Present) as a PNG, rows flipped to top-down.
  bool SavePNG(const std::string& path, std::string* error = nullptr);

 private:
  Window() = default;
  void UpdateSize();

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  GlApi _api = kNativeGlApi;
  int _width = 0;
  int _height = 0;
  bool _focused = true;
  bool _fullscreen = false;
  bool _vsync = false;
  bool _fingerDown = false;
  long long _touch = 0;   // SDL's ids of the primary finger's device and of the finger, while
  long long _finger = 0;  // it is down
  // The gamepad whose left stick steers, if one is plugged in (desktop windows only), and
  // whether this window started the gamepad subsystem.
  _SDL_GameController* _pad = nullptr;
  bool _padSubsystem = false;
};

}  // namespace sw
