/*
 * Moves a UI rectangle's anchored position to a target at a constant rate. The one-axis starts
 * fill in the other coordinate and go through DoAnchorPos, which sets the target, remaining time
 * and speed. Update then steps from the position read afresh each frame until the time is used up.
 */
#include "game/ui/tween/kelm_tween_anchor_pos_driver.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

sw::RectTransform* KelmTweenAnchorPosDriver::rectTransform() {
  if (!_rectTransform) {
    _rectTransform = gameObject().GetComponent<sw::RectTransform>();
  }
  return _rectTransform.Get();
}

sw::Vec2 KelmTweenAnchorPosDriver::CurrentPosition() {
  sw::RectTransform* rect = rectTransform();
  if (rect == nullptr) {
    return sw::Vec2(0.0f);
  }
  // The field follows moves of the Transform only once the layout is brought up to date.
  rect->UpdateLayout();
  return rect->anchoredPosition;
}

KelmTweenAnchorPosDriver& KelmTweenAnchorPosDriver::DoAnchorPos(const sw::Vec2& target,
                                                                float duration) {
  _target = target;
  // Without a rectangle the driver stays idle, and the completion callback is not called.
  tweenDuration = rectTransform() != nullptr ? duration : 0.0f;
  // From x = 100 to 400 over 0.5 s gives 600 units a second.
  _speed = duration > 0.0f ? (target - CurrentPosition()) / duration : sw::Vec2(0.0f);
  return *this;
}

KelmTweenAnchorPosDriver& KelmTweenAnchorPosDriver::DoAnchorPosX(float targetX, float duration) {
  return DoAnchorPos({targetX, CurrentPosition().y}, duration);
}

KelmTweenAnchorPosDriver& KelmTweenAnchorPosDriver::DoAnchorPosY(float targetY, float duration) {
  return DoAnchorPos({CurrentPosition().x, targetY}, duration);
}

void KelmTweenAnchorPosDriver::Update() {
  if (tweenDuration <= 0.0f) {
    return;
  }
  sw::RectTransform* rect = rectTransform();
  if (rect == nullptr) {
    tweenDuration = 0.0f;
    return;
  }
  const float dt = sw::Time::deltaTime();
  rect->SetAnchoredPosition(CurrentPosition() + _speed * dt);
  tweenDuration -= dt;
  if (tweenDuration <= 0.0f) {
    // The last step can overshoot, so the exact target is written, before a callback that may
    // start another tween.
    rect->SetAnchoredPosition(_target);
    InvokeCompleteAction();
  }
}
