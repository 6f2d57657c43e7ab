#include "game/ui/coin_tween.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/data/component_fields.h"
#include "game/ui/tween/kelm_tween_extension.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<CoinTween>("CoinTween").Field("accelerate", &CoinTween::accelerate);
  return true;
}();

}  // namespace

void CoinTween::Awake() {
  image = gameObject().GetComponent<sw::Image>();
}

void CoinTween::Move(int index_, const sw::Vec3& startPos_, const sw::Vec3& midPos_,
                     sw::Ref<sw::GameObject> targetTrans_, float accelerate_,
                     sw::Action onComplete_, float tweenDuration_) {
  index = index_;
  startPos = startPos_;
  midPos = midPos_;
  targetTrans = targetTrans_;
  accelerate = accelerate_;
  onComplete = std::move(onComplete_);
  tweenDuration = tweenDuration_;
  _endPos = targetTrans ? targetTrans->transform().position() : startPos;

  gameObject().SetActive(true);
  if (!image) {
    image = gameObject().GetComponent<sw::Image>();
  }
  // A coin whose fade was cut short by a hidden parent would finish it mid-flight: its
  // drivers stop where they are (a start of 0 s leaves a driver idle).
  if (auto* scale = gameObject().GetComponent<KelmTweenScaleDriver>()) {
    scale->DoScale(sw::Vec3(1.0f), 0.0f);
  }
  if (auto* fade = gameObject().GetComponent<KelmTweenColorDriver>()) {
    fade->DoFade(1.0f, 0.0f);
  }
  if (image) {
    image->color = sw::Color{1.0f, 1.0f, 1.0f, 1.0f};
  }
  transform().SetLocalScale(sw::Vec3(1.0f));
  transform().SetPosition(startPos);
  tweenTimer = 0.0f;
}

sw::Vec3 CoinTween::GetBezierPos(float t, const sw::Vec3& start, const sw::Vec3& center,
                                 const sw::Vec3& end) {
  const float u = 1.0f - t;
  return u * u * start + 2.0f * t * u * center + t * t * end;
}

void CoinTween::Update() {
  // Arrived, or never started (a duration of 0 keeps the coin at its start).
  if (tweenTimer >= tweenDuration) {
    return;
  }
  // The end point is read every frame, so a moving target is followed.
  if (targetTrans) {
    _endPos = targetTrans->transform().position();
  }
  transform().SetPosition(GetBezierPos(tweenTimer / tweenDuration, startPos, midPos, _endPos));
  const float rate =
      accelerate == kBatchRate ? 1.0f + 0.1f * static_cast<float>(index) : accelerate;
  tweenTimer = std::clamp(tweenTimer + sw::Time::deltaTime() * rate, 0.0f, tweenDuration);
  if (tweenTimer == tweenDuration) {
    Arrive();
  }
}

void CoinTween::Arrive() {
  // NOTE: the position was drawn before the timer advanced, a whole step short of the end;
  // on a slow frame that is far from the counter (the fastest coin covers half its path in
  // one frame at 6 fps), so the coin lands on the end point before it grows and fades there.
  transform().SetPosition(_endPos);
  if (onComplete) {
    onComplete();
  }
  KelmTweenExtension::KelmTweenDoScale(transform(), sw::Vec3(kArrivalScale), kArrivalFadeTime);
  if (image) {
    KelmTweenExtension::KelmTweenDoFade(*image, 0.0f, kArrivalFadeTime)
        .OnComplete(sw::Action(this, [this] { gameObject().SetActive(false); }));
  } else {
    gameObject().SetActive(false);
  }
}
