#pragma once

#include "engine/math/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw {

// What the player does this frame: one primary pointer (mouse or touch, pixels from the
// bottom-left corner), the keys pressed this frame and the text typed. Sources (SDL events, an
// input script) feed it between BeginFrame and the frame's run; the game only reads it.
class Input {
 public:
  // Pointer, button 0 only: pressed this frame, held, released this frame.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();
  // A key pressed this frame, by SDL's key name ("P", "Return", "Escape", "F11").
  static bool GetKeyDown(std::string_view keyName);
  // A key held down now (pressed this frame or before, not yet released).
  static bool GetKey(std::string_view keyName);
  // The first gamepad's left stick: each axis -1 to 1, right and up positive; zero at rest.
  static Vec2 leftStick();
  // The text typed this frame (UTF-8), in the order typed. Backspace, pressed or held down to
  // repeat, arrives in it as '\b' (the key itself still counts as pressed only once).
  static const std::string& inputString();
  // Whether the player did anything this frame: the pointer was pressed, released, moved or is
  // held, a key was pressed or is held, text was typed, or the stick is off its rest.
  static bool anyInputThisFrame();
  // Whether any source is feeding text input (a text field has focus).
  static bool textInputActive();
  static void SetTextInputActive(bool active);

  // Feeding, by the sources.
  static void BeginFrame();
  static void PointerDown(const Vec2& pixels);
  static void PointerMove(const Vec2& pixels);
  static void PointerUp(const Vec2& pixels);
  static void KeyDown(std::string_view keyName);
  // A key held down long enough for the system to repeat it.
  static void KeyRepeat(std::string_view keyName);
  static void KeyUp(std::string_view keyName);
  static void SetLeftStick(const Vec2& axes);
  static void Text(std::string_view utf8);
  // Releases the pointer, if it is held, where it is, and every held key (this frame reads them
  // as released), as when the app comes back from the background.
  static void ReleaseHeld();
  // Forget everything (between tests and runs).
  static void Reset();

  // What the sources fed, as the frame reads it: a run's record keeps it and a replay puts it
  // back in place of the sources. Whether a text field takes typing is the game's, not a
  // source's, and stays out of it.
  struct Fed {
    bool held = false;
    bool down = false;
    bool up = false;
    bool moved = false;
    Vec2 position{0.0f};
    std::vector<std::string> keys;
    std::vector<std::string> heldKeys;
    Vec2 leftStick{0.0f};
    std::string text;
    bool operator==(const Fed&) const = default;
  };
  static Fed Snapshot();
  static void Restore(const Fed& fed);
};

}  // namespace sw
