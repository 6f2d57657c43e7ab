#pragma once

#include <jni.h>

#include <string>
#include <vector>

// The one JVM of a test process, holding the stand-ins of the Android classes (SDL's activity,
// the vibrator service, the effect factory), and the calls they recorded.
class TestJvm {
 public:
  // Made on first use and kept until the process ends: a JVM cannot be made twice.
  static JNIEnv* Env();
  // Puts a fresh activity, with or without a vibrator service, into SDL's static field.
  static void StartActivity(bool withVibrator);
  // Makes the vibrator's calls fail: nullptr for none, "state" for an IllegalStateException,
  // "null" for a NullPointerException of its own.
  static void FailVibratorWith(const char* kind);
  // The calls recorded since the last take, in order.
  static std::vector<std::string> TakeCalls();
};
