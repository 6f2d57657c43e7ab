#include "engine/app/android_safe_area.h"

#ifdef __ANDROID__
#include <SDL_system.h>
#include <jni.h>
#endif

namespace sw {

#ifdef __ANDROID__

bool ReadAndroidSafeArea(ScreenInsets& insets) {
  auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
  auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
  if (env == nullptr || activity == nullptr) {
    return false;
  }
  bool read = false;
  jclass activityClass = env->GetObjectClass(activity);
  jmethodID method = env->GetMethodID(activityClass, "getSafeAreaInsets", "()[I");
  if (method != nullptr && !env->ExceptionCheck()) {
    auto array = static_cast<jintArray>(env->CallObjectMethod(activity, method));
    if (!env->ExceptionCheck() && array != nullptr && env->GetArrayLength(array) == 4) {
      jint edges[4] = {0, 0, 0, 0};
      env->GetIntArrayRegion(array, 0, 4, edges);
      insets = {edges[0], edges[1], edges[2], edges[3]};
      read = true;
    }
    if (array != nullptr) {
      env->DeleteLocalRef(array);
    }
  }
  // NOTE: a failed lookup or call leaves an exception pending, which would end the next JNI
  // call of anyone else: it is cleared here, and the game plays on without insets.
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
  }
  env->DeleteLocalRef(activityClass);
  env->DeleteLocalRef(activity);
  return read;
}

#else

bool ReadAndroidSafeArea(ScreenInsets& /*insets*/) {
  return false;
}

#endif

}  // namespace sw
