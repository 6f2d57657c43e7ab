#pragma once

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/tween/kelm_tween_driver_base.h"

// Drives the anchored position of the UI rectangle on its object.
class KelmTweenAnchorPosDriver : public KelmTweenDriverBase {
 public:
  KelmTweenAnchorPosDriver& DoAnchorPos(const sw::Vec2& target, float duration);
  // One axis; the other keeps its value at the start.
  KelmTweenAnchorPosDriver& DoAnchorPosX(float targetX, float duration);
  KelmTweenAnchorPosDriver& DoAnchorPosY(float targetY, float duration);

  void Update() override;

 private:
  // The rectangle on this object, looked up again whenever the cached one is gone.
  sw::RectTransform* rectTransform();
  sw::Vec2 CurrentPosition();

  sw::Ref<sw::RectTransform> _rectTransform;
  sw::Vec2 _target{0.0f};
  sw::Vec2 _speed{0.0f};
};
