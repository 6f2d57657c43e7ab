#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui_event.h"

#include <string>
#include <string_view>

namespace sw {

class Text;

// A one-line text entry. A press on it (on its graphic or a child's) gives it the focus: the
// caret blinks after the text, typed text arrives from sw::Input::inputString(), and text input
// is switched on (sw::Input::SetTextInputActive, which the window turns into SDL text input: the
// soft keyboard on touch devices). Backspace removes the last character (held down, it repeats);
// Return, a press elsewhere or deactivation ends the editing (onEndEdit).
//
// The text holds printable characters only (no control characters, line breaks or malformed
// UTF-8; those are dropped) and at most characterLimit characters (code points; 0 for no
// limit): typing past the limit adds nothing. onValueChanged runs with the new text on every
// change, typed or set by code; setting the same text again is no change.
//
// textComponent shows the text on one line: made not to wrap, a text wider than the field
// scrolls (its end and the caret stay in view, the start is left out). placeholder (optional)
// shows while the text is empty.
class InputField : public Component {
 public:
  static constexpr int kDefaultCharacterLimit = 24;

  Ref<Text> textComponent;
  Ref<Text> placeholder;
  int characterLimit = kDefaultCharacterLimit;
  bool interactable = true;
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return _text; }
  // Sets the text (cleaned and cut to the limit as typed text is) and reports the change.
  void SetText(std::string_view text);
  // The same without running onValueChanged.
  void SetTextWithoutNotify(std::string_view text);

  bool isFocused() const { return _focused; }
  void ActivateInputField();
  void DeactivateInputField();

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

  // The cleaning rule: printable characters of `text`, at most `limit` of them (0: any number).
  static std::string Clean(std::string_view text, int limit);

 private:
  static bool RegisterFields();
  // Applies a frame's backspace and typed text.
  // Applies the typed text in order: a '\b' removes the last character.
  void Edit(const std::string& typed);
  static const bool kRegistered;

  std::string _text;
  bool _focused = false;
};

}  // namespace sw
