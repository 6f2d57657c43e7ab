/*
 * Keeps an editable line of text and the focus that lets it take typing. While focused, Update
 * feeds the frame's typed characters to Edit and ends the editing on Return; LateUpdate then
 * copies the result to the text component, so changes made earlier in the frame show at once. Text
 * set by code passes through Clean, while Edit applies the same rules one character at a time.
 */
#include "engine/ui/input_field.h"

#include "engine/core/time.h"
#include "engine/fields/component_fields.h"
#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

#include <cmath>

namespace sw {

const bool InputField::kRegistered = InputField::RegisterFields();

bool InputField::RegisterFields() {
  Fields<InputField>("InputField")
      .Field("text", &InputField::_text)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit, {.min = 0, .max = 100000})
      .Field("interactable", &InputField::interactable);
  return true;
}

std::string InputField::Clean(std::string_view text, int limit) {
  std::string out;
  size_t count = 0;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = utf8::Next(text, pos);
    if (!utf8::IsPrintable(cp)) {
      continue;
    }
    // Tested only for printable characters, so dropped ones use up none of the limit: with a limit
    // of 3, "a", a line break and "bcd" give "abc".
    if (limit > 0 && count >= static_cast<size_t>(limit)) {
      break;
    }
    utf8::Append(out, cp);
    count++;
  }
  return out;
}

void InputField::SetText(std::string_view text) {
  std::string cleaned = Clean(text, characterLimit);
  if (cleaned == _text) {
    return;
  }
  _text = std::move(cleaned);
  onValueChanged.Invoke(_text);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
  _text = Clean(text, characterLimit);
}

void InputField::ActivateInputField() {
  if (_focused || !interactable || !isActiveAndEnabled()) {
    return;
  }
  _focused = true;
  Input::SetTextInputActive(true);
}

void InputField::DeactivateInputField() {
  if (!_focused) {
    return;
  }
  // Cleared before onEndEdit runs, so a handler that deactivates the field again returns early and
  // the event does not repeat.
  _focused = false;
  Input::SetTextInputActive(false);
  onEndEdit.Invoke(_text);
}

void InputField::Awake() {
  // The registered field writes _text directly, so loaded text is cleaned here, without an event.
  SetTextWithoutNotify(_text);
}

void InputField::Update() {
  if (!_focused) {
    return;
  }
  if (!interactable) {
    DeactivateInputField();
    return;
  }
  const std::string& typed = Input::inputString();
  if (!typed.empty()) {
    Edit(typed);
  }
  // Comes after Edit, so characters typed in the same frame as Return are part of the text
  // onEndEdit receives.
  if (Input::GetKeyDown("Return") || Input::GetKeyDown("KP Enter")) {
    DeactivateInputField();
  }
}

void InputField::Edit(const std::string& typed) {
  // Works on a copy, so a frame's typing raises at most one onValueChanged, and none when a
  // character and its backspace cancel out.
  std::string edited = _text;
  size_t count = utf8::Length(edited);
  for (size_t pos = 0; pos < typed.size();) {
    const char32_t cp = utf8::Next(typed, pos);
    if (cp == U'\b') {
      if (!edited.empty()) {
        // Cuts from the start of the last code point, since removing a single byte could leave
        // malformed UTF-8.
        edited.erase(utf8::LastCodePointStart(edited));
        count--;
      }
    } else if (utf8::IsPrintable(cp) &&
               (characterLimit <= 0 || count < static_cast<size_t>(characterLimit))) {
      utf8::Append(edited, cp);
      count++;
    }
  }
  if (edited != _text) {
    _text = std::move(edited);
    onValueChanged.Invoke(_text);
  }
}

void InputField::LateUpdate() {
  if (Text* shown = textComponent.Get()) {
    shown->wrap = false;
    shown->scrollToEnd = true;
    if (shown->text != _text) {
      shown->text = _text;
    }
    // A caret that blinks twice a second, on real time so that it blinks in a pause too.
    const bool blinkOn = std::fmod(Time::unscaledTime(), 1.0) < 0.5;
    shown->SetCaretVisible(_focused && blinkOn);
  }
  if (Text* hint = placeholder.Get()) {
    hint->SetEnabled(_text.empty());
  }
}

void InputField::OnDisable() {
  // Does nothing without focus, so disabling an idle field raises no onEndEdit.
  DeactivateInputField();
}

}  // namespace sw
