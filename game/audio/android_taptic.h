#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "game/audio/vibrator_manager.h"

#if defined(__ANDROID__) || defined(SW_HAVE_JNI_H)
#include <jni.h>
#define SW_TAPTIC_HAS_JNI 1
#endif

// The bridge to the Android vibrator. On a phone it calls the vibrator service through JNI:
// one-shot and waveform effects from API level 26, the legacy calls below. The activity and the
// JNI environment come from SDL; on the desktop whoever holds a JVM attaches them (the tests do,
// with stand-ins of the Android classes), and without one the pulses go to a connected
// gamepad's rumble, or nowhere.
class AndroidTaptic {
 public:
  // An error raised by the Java side of a call, cleared from the JVM and carried here.
  class JavaError : public std::runtime_error {
   public:
    JavaError(const std::string& message, std::string stackTrace, bool nullReference)
        : std::runtime_error(message),
          stackTrace(std::move(stackTrace)),
          nullReference(nullReference) {}
    std::string stackTrace;
    bool nullReference = false;
  };

  static constexpr int64_t LightDuration = 20;
  static constexpr int64_t MediumDuration = 40;
  static constexpr int64_t HeavyDuration = 80;
  static constexpr int LightAmplitude = 40;
  static constexpr int MediumAmplitude = 120;
  static constexpr int HeavyAmplitude = 255;

  // Plays the pattern of a haptic level; a level outside the table does nothing. A null
  // reference raised inside is logged here with its stack trace; other errors go up.
  static void Haptic(HapticTypes type);
  // Legacy: the vibrator's "vibrate" for `milliseconds`.
  static void AndroidVibrate(int64_t milliseconds);
  // One-shot: an effect from API level 26, else the legacy call (amplitude unused).
  static void AndroidVibrate(int64_t milliseconds, int amplitude);
  // Waveform with amplitudes from API level 26, else the legacy pattern call; `repeat` -1 plays
  // the pattern once.
  static void AndroidVibrate(std::span<const int64_t> pattern, std::span<const int> amplitudes,
                             int repeat);
  static void AndroidVibrate(std::span<const int64_t> pattern, int repeat);
  // Legacy call of the medium duration.
  static void Vibrate();
  static void AndroidCancelVibrations();
  // The API level, read once from the operating-system description.
  static int AndroidSDKVersion();
  // The API level in an operating-system description ("Android OS 8.0.0 / API-26 (...)"): the
  // three characters after its first "-", blanks allowed. Throws std::runtime_error when they
  // are not a number.
  static int ParseSDKVersion(std::string_view operatingSystem);

#ifdef SW_TAPTIC_HAS_JNI
  // Uses `env` from now on in place of SDL's, and `operatingSystem` in place of the engine's
  // description; the handles are obtained again on next use. The desktop's way in: the JVM must
  // hold the player class with the activity in its static field, as on a phone.
  static void Attach(JNIEnv* env, const std::string& operatingSystem);
  // Releases the handles; the next use obtains them again from SDL on a phone.
  static void Detach();
#endif

 private:
  static inline int _sdkVersion = -1;
  static constexpr std::array<int64_t, 4> _successPattern = {0, LightDuration, LightDuration,
                                                             HeavyDuration};
  static constexpr std::array<int, 4> _successPatternAmplitude = {0, LightAmplitude, 0,
                                                                  HeavyAmplitude};
  static constexpr std::array<int64_t, 4> _warningPattern = {0, HeavyDuration, LightDuration,
                                                             MediumDuration};
  static constexpr std::array<int, 4> _warningPatternAmplitude = {0, HeavyAmplitude, 0,
                                                                  MediumAmplitude};
  static constexpr std::array<int64_t, 8> _failurePattern = {0,
                                                             MediumDuration,
                                                             LightDuration,
                                                             MediumDuration,
                                                             LightDuration,
                                                             HeavyDuration,
                                                             LightDuration,
                                                             LightDuration};
  static constexpr std::array<int, 8> _failurePatternAmplitude = {
      0, MediumAmplitude, 0, MediumAmplitude, 0, HeavyAmplitude, 0, LightAmplitude};

#ifdef SW_TAPTIC_HAS_JNI
  static void Initialise();
  static bool LoadEffectClass();
  static void SetEffect(jobject effect);
  // Calls one of VibrationEffect's static factories ("createOneShot", "createWaveform"); the
  // class must be loaded.
  template <typename... Args>
  static jobject CreateEffect(const char* factory, const char* signature, Args... args);
  // Keeps `effect` as the current one and plays it; false when there is none or no vibrator.
  static bool VibrateEffect(jobject effect);
  // The legacy call, API level 25 and below: a pattern with a repeat index.
  static void VibratePattern(std::span<const int64_t> pattern, int repeat);

  static inline JNIEnv* _env = nullptr;
  static inline bool _initialised = false;
  static inline std::string _operatingSystem;
  static inline jclass PlayerClass = nullptr;
  static inline jobject CurrentActivity = nullptr;
  static inline jobject AndroidVibrator = nullptr;
  static inline jclass VibrationEffectClass = nullptr;
  static inline jobject VibrationEffect = nullptr;
#endif
};
