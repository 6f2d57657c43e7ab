/*
 * Starts scale and fade tweens by object, so that callers need not look up or add the driver
 * themselves.
 */
#include "game/ui/tween/kelm_tween_extension.h"

#include "engine/core/game_object.h"

namespace {

template <class Driver>
Driver& DriverOn(sw::GameObject& holder) {
  Driver* driver = holder.GetComponent<Driver>();
  return driver != nullptr ? *driver : *holder.AddComponent<Driver>();
}

}  // namespace

KelmTweenScaleDriver& KelmTweenExtension::KelmTweenDoScale(sw::Transform& originTrans,
                                                           const sw::Vec3& target, float duration) {
  KelmTweenScaleDriver& driver = DriverOn<KelmTweenScaleDriver>(originTrans.gameObject());
  // A callback left from an earlier tween would otherwise run at the end of this one.
  // ClearCompleteAction returns the base type, so the driver is returned separately.
  driver.DoScale(target, duration).ClearCompleteAction();
  return driver;
}

KelmTweenColorDriver& KelmTweenExtension::KelmTweenDoFade(sw::Image& originTrans, float target,
                                                          float duration) {
  KelmTweenColorDriver& driver = DriverOn<KelmTweenColorDriver>(originTrans.gameObject());
  driver.DoFade(target, duration).ClearCompleteAction();
  return driver;
}
