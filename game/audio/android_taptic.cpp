/*
 * Turns haptic types, single pulses and timed patterns into vibrations: through JNI on Android's
 * vibrator when a JVM environment is known, and as gamepad rumble otherwise. The vibrate and
 * cancel calls start with Initialise, which looks up the Java handles once and keeps them as
 * global references until Detach. Up to API level 25 the plain vibrate methods are used; above it
 * a VibrationEffect is built and played. Check turns a pending Java exception into a C++
 * JavaError, and Haptic is the one place here that catches it, and then only for null references.
 */
#include "game/audio/android_taptic.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "game/audio/gamepad_rumble.h"

#ifdef __ANDROID__
#include <SDL_system.h>
#endif

namespace {

// Android amplitudes run up to 255 and rumble strength up to 1, so an amplitude of 51 rumbles at
// 0.2.
constexpr float kFullAmplitude = 255.0f;

#ifdef SW_TAPTIC_HAS_JNI

// The engine's Android player class, whose static field holds the running activity.
constexpr const char* kPlayerClass = "org/libsdl/app/SDLActivity";
constexpr const char* kActivityField = "mSingleton";
constexpr const char* kActivityType = "Lorg/libsdl/app/SDLActivity;";
constexpr const char* kEffectClass = "android/os/VibrationEffect";

// Every local reference made by one bridge call dies with it: the game's thread stays attached
// to the JVM for the whole run, so nothing else would free them.
class LocalFrame {
 public:
  // Sixteen is the number of local references the frame asks room for. Frames nest, and the
  // destructor pops this one when a JavaError unwinds the call as well.
  explicit LocalFrame(JNIEnv* env) : _env(env) { _env->PushLocalFrame(16); }
  ~LocalFrame() { _env->PopLocalFrame(nullptr); }
  // A copy would pop a second frame that it never pushed.
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv* _env = nullptr;
};

std::string ToString(JNIEnv* env, jobject object) {
  if (object == nullptr) {
    return "null";
  }
  jclass objectClass = env->FindClass("java/lang/Object");
  jmethodID toString = env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;");
  auto text = static_cast<jstring>(env->CallObjectMethod(object, toString));
  // Runs while another exception is being reported, so a failure here is cleared and answered with
  // a placeholder text instead of being thrown.
  if (env->ExceptionCheck() || text == nullptr) {
    env->ExceptionClear();
    return "?";
  }
  const char* chars = env->GetStringUTFChars(text, nullptr);
  std::string result = chars != nullptr ? chars : "";
  env->ReleaseStringUTFChars(text, chars);
  return result;
}

// The throwable's text and one "at ..." line per frame, as Java prints a stack trace.
std::string StackTrace(JNIEnv* env, jthrowable error) {
  std::string trace = ToString(env, error);
  jclass throwable = env->FindClass("java/lang/Throwable");
  jmethodID getStackTrace =
      env->GetMethodID(throwable, "getStackTrace", "()[Ljava/lang/StackTraceElement;");
  auto frames = static_cast<jobjectArray>(env->CallObjectMethod(error, getStackTrace));
  // A trace that cannot be read still leaves the throwable's own text to report.
  if (env->ExceptionCheck() || frames == nullptr) {
    env->ExceptionClear();
    return trace;
  }
  for (jsize i = 0; i < env->GetArrayLength(frames); ++i) {
    trace += "\n\tat " + ToString(env, env->GetObjectArrayElement(frames, i));
  }
  return trace;
}

// Turns an exception left pending by the last call into a JavaError.
void Check(JNIEnv* env) {
  if (!env->ExceptionCheck()) {
    return;
  }
  // The exception is cleared before anything else is looked up, as most JNI calls must not be made
  // with one pending. The reference to it is taken before the frame opens, so the frame's pop does
  // not free it and it is deleted by hand below.
  jthrowable error = env->ExceptionOccurred();
  env->ExceptionClear();
  LocalFrame frame(env);
  jclass nullPointer = env->FindClass("java/lang/NullPointerException");
  const bool nullReference = nullPointer != nullptr && env->IsInstanceOf(error, nullPointer);
  std::string message = ToString(env, error);
  std::string trace = StackTrace(env, error);
  env->DeleteLocalRef(error);
  throw AndroidTaptic::JavaError(message, std::move(trace), nullReference);
}

// The lookup goes through the object's own class. A method that does not exist leaves a Java
// exception pending, which Check throws, so a returned id can be used as it is.
jmethodID Method(JNIEnv* env, jobject target, const char* name, const char* signature) {
  jclass targetClass = env->GetObjectClass(target);
  jmethodID method = env->GetMethodID(targetClass, name, signature);
  Check(env);
  return method;
}

// The values are copied element by element because jlong and int64_t may be different C++ types of
// the same size. The array is a local reference, so the caller needs a LocalFrame open around its
// use.
jlongArray LongArray(JNIEnv* env, std::span<const int64_t> values) {
  jlongArray array = env->NewLongArray(static_cast<jsize>(values.size()));
  Check(env);
  std::vector<jlong> copy(values.begin(), values.end());
  env->SetLongArrayRegion(array, 0, static_cast<jsize>(copy.size()), copy.data());
  return array;
}

jintArray IntArray(JNIEnv* env, std::span<const int> values) {
  jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
  Check(env);
  std::vector<jint> copy(values.begin(), values.end());
  env->SetIntArrayRegion(array, 0, static_cast<jsize>(copy.size()), copy.data());
  return array;
}

#endif

// The desktop's pulses when no JVM is attached.
void RumblePattern(std::span<const int64_t> pattern, std::span<const int> amplitudes) {
  // The pauses count towards the total: a pattern of 0, 100, 50, 100 becomes one unbroken rumble
  // of 250 ms at the strongest amplitude. With no amplitudes given it runs at full strength.
  const int64_t total = std::accumulate(pattern.begin(), pattern.end(), int64_t{0});
  const int strongest =
      amplitudes.empty() ? 255 : *std::max_element(amplitudes.begin(), amplitudes.end());
  GamepadRumble::Play(total, static_cast<float>(strongest) / kFullAmplitude);
}

}  // namespace

void AndroidTaptic::Haptic(HapticTypes type) {
  try {
    switch (type) {
      case HapticTypes::Selection:
      case HapticTypes::LightImpact:
        AndroidVibrate(LightDuration, LightAmplitude);
        break;
      case HapticTypes::MediumImpact:
        AndroidVibrate(MediumDuration, MediumAmplitude);
        break;
      case HapticTypes::HeavyImpact:
        AndroidVibrate(HeavyDuration, HeavyAmplitude);
        break;
      case HapticTypes::Success:
        // A repeat of -1 plays the pattern once; an index of 0 or more would loop from that entry
        // until cancelled.
        AndroidVibrate(_successPattern, _successPatternAmplitude, -1);
        break;
      case HapticTypes::Warning:
        AndroidVibrate(_warningPattern, _warningPatternAmplitude, -1);
        break;
      case HapticTypes::Failure:
        AndroidVibrate(_failurePattern, _failurePatternAmplitude, -1);
        break;
      default:
        break;
    }
  } catch (const JavaError& error) {
    // A null reference on the Java side costs only this vibration and is logged. Other Java errors
    // go on to the caller, as does the runtime_error of an unreadable system version.
    if (!error.nullReference) {
      throw;
    }
    sw::Log::Error("AndroidTaptic: " + error.stackTrace);
  }
}

// Reads the three characters after the first dash and trims spaces: "API-33 (" gives "33 " and
// then 33, while "API-9 (" is refused because "9 (" is not a number.
int AndroidTaptic::ParseSDKVersion(std::string_view operatingSystem) {
  const size_t dash = operatingSystem.find('-');
  // Three characters must follow the dash, so a text that ends right after two digits is refused
  // as well.
  if (dash == std::string_view::npos || dash + 4 > operatingSystem.size()) {
    throw std::runtime_error("no API level in the operating system \"" +
                             std::string(operatingSystem) + "\"");
  }
  std::string_view digits = operatingSystem.substr(dash + 1, 3);
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front()))) {
    digits.remove_prefix(1);
  }
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back()))) {
    digits.remove_suffix(1);
  }
  const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
  if (!number) {
    throw std::runtime_error("no API level in the operating system \"" +
                             std::string(operatingSystem) + "\"");
  }
  // At most three digits get here, so the level cannot overflow.
  int level = 0;
  for (char c : digits) {
    level = level * 10 + (c - '0');
  }
  return level;
}

int AndroidTaptic::AndroidSDKVersion() {
  // -1 stands for not parsed yet. The parsed level is kept until Detach; a parse that throws
  // leaves -1, and the next call tries again.
  if (_sdkVersion == -1) {
#ifdef SW_TAPTIC_HAS_JNI
    // The text given to Attach goes before the application's own.
    if (!_operatingSystem.empty()) {
      _sdkVersion = ParseSDKVersion(_operatingSystem);
      return _sdkVersion;
    }
#endif
    _sdkVersion = ParseSDKVersion(sw::Application::operatingSystem());
  }
  return _sdkVersion;
}

#ifdef SW_TAPTIC_HAS_JNI

void AndroidTaptic::Attach(JNIEnv* env, const std::string& operatingSystem) {
  // The old handles have to be deleted through the old environment, so this comes before _env is
  // replaced. It also drops the cached level and lets Initialise run again.
  Detach();
  _env = env;
  _operatingSystem = operatingSystem;
}

void AndroidTaptic::Detach() {
  if (_env != nullptr) {
    for (jobject handle : {static_cast<jobject>(PlayerClass), CurrentActivity, AndroidVibrator,
                           static_cast<jobject>(VibrationEffectClass), VibrationEffect}) {
      if (handle != nullptr) {
        _env->DeleteGlobalRef(handle);
      }
    }
  }
  PlayerClass = nullptr;
  CurrentActivity = nullptr;
  AndroidVibrator = nullptr;
  VibrationEffectClass = nullptr;
  VibrationEffect = nullptr;
  _env = nullptr;
  _operatingSystem.clear();
  _sdkVersion = -1;
  _initialised = false;
}

// The handles, in the order the vibrator needs them: the player class, the activity in its
// static field, the activity's vibrator service (absent on a device without one).
void AndroidTaptic::Initialise() {
  if (_initialised) {
    return;
  }
  // Set before the lookups, so an attempt that throws or finds no activity is not repeated until
  // Detach; later calls work with the handles found so far.
  _initialised = true;
#ifdef __ANDROID__
  if (_env == nullptr) {
    // A JNIEnv is valid only on the thread it belongs to, so the calls that use it have to stay on
    // the thread that came here first.
    _env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
  }
#endif
  if (_env == nullptr) {
    return;
  }
  LocalFrame frame(_env);
  jclass player = _env->FindClass(kPlayerClass);
  Check(_env);
  // The handles outlive this call, while the local references are freed with the frame, hence the
  // global ones.
  PlayerClass = static_cast<jclass>(_env->NewGlobalRef(player));
  jfieldID field = _env->GetStaticFieldID(PlayerClass, kActivityField, kActivityType);
  Check(_env);
  jobject activity = _env->GetStaticObjectField(PlayerClass, field);
  Check(_env);
  if (activity == nullptr) {
    return;
  }
  CurrentActivity = _env->NewGlobalRef(activity);
  jmethodID getSystemService =
      Method(_env, CurrentActivity, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
  jstring name = _env->NewStringUTF("vibrator");
  jobject vibrator = _env->CallObjectMethod(CurrentActivity, getSystemService, name);
  Check(_env);
  if (vibrator != nullptr) {
    AndroidVibrator = _env->NewGlobalRef(vibrator);
  }
}

// Needs _env set. The class is kept once found, but a failed lookup is not remembered and is made
// again on the next call.
bool AndroidTaptic::LoadEffectClass() {
  if (VibrationEffectClass == nullptr) {
    LocalFrame frame(_env);
    jclass effectClass = _env->FindClass(kEffectClass);
    if (_env->ExceptionCheck()) {
      // An old device has no effect class: that is an answer, not an error.
      _env->ExceptionClear();
      return false;
    }
    VibrationEffectClass = static_cast<jclass>(_env->NewGlobalRef(effectClass));
  }
  return VibrationEffectClass != nullptr;
}

// Holds one effect at a time and frees the one before. The argument must not be VibrationEffect
// itself, as that reference is deleted before the new one is made.
void AndroidTaptic::SetEffect(jobject effect) {
  if (VibrationEffect != nullptr) {
    _env->DeleteGlobalRef(VibrationEffect);
    VibrationEffect = nullptr;
  }
  if (effect != nullptr) {
    VibrationEffect = _env->NewGlobalRef(effect);
  }
}

// LoadEffectClass must have returned true first. The arguments pass through C varargs, where
// nothing converts them to the signature's types, so callers cast to jlong and jint themselves.
template <typename... Args>
jobject AndroidTaptic::CreateEffect(const char* factory, const char* signature, Args... args) {
  jmethodID create = _env->GetStaticMethodID(VibrationEffectClass, factory, signature);
  Check(_env);
  jobject effect = _env->CallStaticObjectMethod(VibrationEffectClass, create, args...);
  Check(_env);
  return effect;
}

// False means that nothing was played, for want of an effect or a vibrator; the single pulse then
// falls back to the plain call.
bool AndroidTaptic::VibrateEffect(jobject effect) {
  SetEffect(effect);
  if (VibrationEffect == nullptr || AndroidVibrator == nullptr) {
    return false;
  }
  jmethodID vibrate = Method(_env, AndroidVibrator, "vibrate", "(Landroid/os/VibrationEffect;)V");
  _env->CallVoidMethod(AndroidVibrator, vibrate, VibrationEffect);
  Check(_env);
  return true;
}

// Plays the timings alone, as this older Java method takes no amplitudes. Callers hold the
// LocalFrame that frees the array.
void AndroidTaptic::VibratePattern(std::span<const int64_t> pattern, int repeat) {
  if (AndroidVibrator == nullptr) {
    return;
  }
  jmethodID vibrate = Method(_env, AndroidVibrator, "vibrate", "([JI)V");
  _env->CallVoidMethod(AndroidVibrator, vibrate, LongArray(_env, pattern),
                       static_cast<jint>(repeat));
  Check(_env);
}

#endif

void AndroidTaptic::AndroidVibrate(int64_t milliseconds) {
#ifdef SW_TAPTIC_HAS_JNI
  Initialise();
  if (_env != nullptr) {
    // With a JVM but no vibrator the call stays silent; rumble is only for running without a JVM.
    if (AndroidVibrator == nullptr) {
      return;
    }
    LocalFrame frame(_env);
    jmethodID vibrate = Method(_env, AndroidVibrator, "vibrate", "(J)V");
    _env->CallVoidMethod(AndroidVibrator, vibrate, static_cast<jlong>(milliseconds));
    Check(_env);
    return;
  }
#endif
  GamepadRumble::Play(milliseconds, 1.0f);
}

void AndroidTaptic::AndroidVibrate(int64_t milliseconds, int amplitude) {
#ifdef SW_TAPTIC_HAS_JNI
  Initialise();
  if (_env != nullptr) {
    // VibrationEffect came with API level 26, so older devices get the duration and lose the
    // amplitude.
    if (AndroidSDKVersion() <= 25) {
      AndroidVibrate(milliseconds);
      return;
    }
    if (LoadEffectClass()) {
      LocalFrame frame(_env);
      jobject effect = CreateEffect("createOneShot", "(JI)Landroid/os/VibrationEffect;",
                                    static_cast<jlong>(milliseconds), static_cast<jint>(amplitude));
      if (VibrateEffect(effect)) {
        return;
      }
    }
    // Reached when the effect class is absent or nothing was played; on a device without a
    // vibrator this ends silently too.
    AndroidVibrate(milliseconds);
    return;
  }
#endif
  GamepadRumble::Play(milliseconds, static_cast<float>(amplitude) / kFullAmplitude);
}

void AndroidTaptic::AndroidVibrate(std::span<const int64_t> pattern,
                                   std::span<const int> amplitudes, int repeat) {
#ifdef SW_TAPTIC_HAS_JNI
  Initialise();
  if (_env != nullptr) {
    // Opened ahead of the version check because both ways make Java arrays.
    LocalFrame frame(_env);
    if (AndroidSDKVersion() <= 25) {
      VibratePattern(pattern, repeat);
      return;
    }
    if (LoadEffectClass()) {
      // Timings and amplitudes must be of equal length: createWaveform refuses others with a Java
      // exception, which arrives here as a JavaError.
      VibrateEffect(CreateEffect("createWaveform", "([J[II)Landroid/os/VibrationEffect;",
                                 LongArray(_env, pattern), IntArray(_env, amplitudes),
                                 static_cast<jint>(repeat)));
    }
    return;
  }
#endif
  (void)repeat;
  RumblePattern(pattern, amplitudes);
}

void AndroidTaptic::AndroidVibrate(std::span<const int64_t> pattern, int repeat) {
#ifdef SW_TAPTIC_HAS_JNI
  Initialise();
  if (_env != nullptr) {
    if (AndroidVibrator == nullptr) {
      return;
    }
    LocalFrame frame(_env);
    if (AndroidSDKVersion() <= 25) {
      VibratePattern(pattern, repeat);
      return;
    }
    if (LoadEffectClass()) {
      // The timings alternate between off and on, starting with off, so a first entry of 0 starts
      // the vibration at once.
      VibrateEffect(CreateEffect("createWaveform", "([JI)Landroid/os/VibrationEffect;",
                                 LongArray(_env, pattern), static_cast<jint>(repeat)));
    }
    return;
  }
#endif
  (void)repeat;
  RumblePattern(pattern, {});
}

void AndroidTaptic::Vibrate() {
  AndroidVibrate(MediumDuration);
}

void AndroidTaptic::AndroidCancelVibrations() {
#ifdef SW_TAPTIC_HAS_JNI
  Initialise();
  // With an environment but no vibrator, this falls through to stopping the rumble.
  if (_env != nullptr && AndroidVibrator != nullptr) {
    LocalFrame frame(_env);
    jmethodID cancel = Method(_env, AndroidVibrator, "cancel", "()V");
    _env->CallVoidMethod(AndroidVibrator, cancel);
    Check(_env);
    return;
  }
#endif
  GamepadRumble::Stop();
}
