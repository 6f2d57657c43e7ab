#include "game/characters/joystick_ring.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite_library.h"
#include "game/ui/pos_change.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const bool kRegistered = [] {
  sw::Fields<JoystickRing>("JoystickRing")
      .Field("ring", &JoystickRing::ring)
      .Field("knob", &JoystickRing::knob);
  return true;
}();

constexpr const char* kRingSprite = "joystick_ring";

// A white ring with soft edges, drawn once into the UI atlas.
void AddRingSprite() {
  if (sw::SpriteLibrary::Find(kRingSprite) != nullptr) {
    return;
  }
  constexpr int kSize = 128;
  constexpr float kOuter = 62.0f;
  constexpr float kWidth = 9.0f;
  std::vector<uint8_t> pixels(kSize * kSize * 4, 255);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = x + 0.5f - kSize / 2.0f;
      const float dy = y + 0.5f - kSize / 2.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Coverage of the band between kOuter - kWidth and kOuter, one pixel of blur at each edge.
      const float inner = std::clamp(r - (kOuter - kWidth) + 0.5f, 0.0f, 1.0f);
      const float outer = std::clamp(kOuter - r + 0.5f, 0.0f, 1.0f);
      pixels[(y * kSize + x) * 4 + 3] = static_cast<uint8_t>(255.0f * inner * outer);
    }
  }
  sw::SpriteLibrary::Add(kRingSprite, kSize, kSize, pixels.data());
}

}  // namespace

void JoystickRing::Awake() {
  AddRingSprite();
  if (ring) {
    if (auto* image = ring->gameObject().GetComponent<sw::Image>()) {
      image->sprite = kRingSprite;
    }
  }
  Show(false);
}

void JoystickRing::LateUpdate() {
  if (!_drag) {
    _drag = scene().FindObjectOfType<DragCtrl>();
  }
  // Only while a finger steers the player: not on the screens, not while aiming in the finale.
  const bool steering = _drag && _drag->fingerDown() && _drag->onJoyStickInput;
  Show(steering);
  if (!steering || !ring || !knob) {
    return;
  }
  const float unitsPerPixel = PosChange::ScreenToUguiInRect(sw::Vec3(1.0f, 0.0f, 0.0f)).x -
                              PosChange::ScreenToUguiInRect(sw::Vec3(0.0f)).x;
  const sw::Vec2 anchor = _drag->anchor();
  sw::Vec2 offset = _drag->finger() - anchor;
  const float length = glm::length(offset);
  if (length > DragCtrl::Radius) {
    offset *= DragCtrl::Radius / length;
  }
  const float ringSize = 2.0f * (DragCtrl::Radius + kRim) * unitsPerPixel;
  const float knobSize = 2.0f * kKnobRadius * unitsPerPixel;
  ring->sizeDelta = sw::Vec2(ringSize);
  knob->sizeDelta = sw::Vec2(knobSize);
  // One after the other, as two SetAnchoredPosition calls: the rectangles above are brought in
  // step once.
  sw::RectLayoutBatch batch;
  batch.SetAnchoredPosition(*ring, PosChange::ScreenToUguiInRect(sw::Vec3(anchor, 0.0f)));
  batch.SetAnchoredPosition(*knob, PosChange::ScreenToUguiInRect(sw::Vec3(anchor + offset, 0.0f)));
}

void JoystickRing::Show(bool show) {
  if (show == _shown) {
    return;
  }
  _shown = show;
  if (ring) {
    ring->gameObject().SetActive(show);
  }
  if (knob) {
    knob->gameObject().SetActive(show);
  }
}
