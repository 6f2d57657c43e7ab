/*
 * Keeps one process-wide record of the player's input, which the feeding calls write and the query
 * calls read. Presses, releases, movement, pressed keys and typed text last one frame: BeginFrame
 * wipes them, so it has to run before that frame's events are fed. The held button, held keys,
 * pointer position and stick carry over until an event changes them. Snapshot and Restore copy the
 * fed part out and back, leaving the text-field flag alone.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace sw {
namespace {

// What the sources fed, and whether a text field takes typing (the game's, not a source's).
struct State : Input::Fed {
  bool textInput = false;
};

State& S() {
  static State state;
  return state;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) {
  return button == 0 && S().down;
}
bool Input::GetMouseButton(int button) {
  return button == 0 && S().held;
}
bool Input::GetMouseButtonUp(int button) {
  return button == 0 && S().up;
}
Vec2 Input::mousePosition() {
  return S().position;
}

bool Input::GetKeyDown(std::string_view keyName) {
  const auto& keys = S().keys;
  return std::find(keys.begin(), keys.end(), keyName) != keys.end();
}

bool Input::GetKey(std::string_view keyName) {
  const auto& keys = S().heldKeys;
  return std::find(keys.begin(), keys.end(), keyName) != keys.end();
}

Vec2 Input::leftStick() {
  return S().leftStick;
}

const std::string& Input::inputString() {
  return S().text;
}
bool Input::anyInputThisFrame() {
  const State& s = S();
  return s.down || s.up || s.moved || s.held || !s.keys.empty() || !s.heldKeys.empty() ||
         !s.text.empty() || s.leftStick != Vec2(0.0f);
}

bool Input::textInputActive() {
  return S().textInput;
}
void Input::SetTextInputActive(bool active) {
  S().textInput = active;
}

void Input::BeginFrame() {
  State& s = S();
  s.down = false;
  s.up = false;
  s.moved = false;
  s.keys.clear();
  s.text.clear();
}

void Input::PointerDown(const Vec2& pixels) {
  State& s = S();
  s.position = pixels;
  s.down = true;
  s.held = true;
}

void Input::PointerMove(const Vec2& pixels) {
  State& s = S();
  // Compared before the position is overwritten, and kept once true: a move away and back within
  // one frame still counts as movement.
  s.moved = s.moved || pixels != s.position;
  s.position = pixels;
}

void Input::PointerUp(const Vec2& pixels) {
  State& s = S();
  s.position = pixels;
  s.up = true;
  s.held = false;
}

void Input::KeyDown(std::string_view keyName) {
  State& s = S();
  s.keys.emplace_back(keyName);
  // A second press without a release adds to the frame's presses again, but heldKeys keeps one
  // entry a key.
  if (!GetKey(keyName)) {
    s.heldKeys.emplace_back(keyName);
  }
  KeyRepeat(keyName);
}

void Input::KeyRepeat(std::string_view keyName) {
  if (keyName == "Backspace") {
    S().text.push_back('\b');
  }
}

void Input::KeyUp(std::string_view keyName) {
  auto& keys = S().heldKeys;
  keys.erase(std::remove(keys.begin(), keys.end(), keyName), keys.end());
}

void Input::SetLeftStick(const Vec2& axes) {
  S().leftStick = axes;
}

void Input::Text(std::string_view utf8) {
  S().text.append(utf8);
}

void Input::ReleaseHeld() {
  State& s = S();
  // Goes through PointerUp so that the frame also sees the release; with nothing held, no release
  // is reported.
  if (s.held) {
    PointerUp(s.position);
  }
  s.heldKeys.clear();
}

void Input::Reset() {
  S() = State{};
}

Input::Fed Input::Snapshot() {
  return S();
}

void Input::Restore(const Fed& fed) {
  // Assigns only the Fed base of the state, so textInput keeps its present value.
  static_cast<Fed&>(S()) = fed;
}

}  // namespace sw
