#include "game/audio/jni/test_jvm.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Fails the test that caused a Java exception, and clears it so the JVM stays usable.
void Expect(JNIEnv* env, bool ok, const char* what) {
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    ok = false;
  }
  EXPECT_TRUE(ok) << what;
}

}  // namespace

// The JVM catches its own SIGSEGVs (implicit null checks, stack banging): AddressSanitizer must
// leave that signal to it. What the JVM allocates for itself lives until the process ends and is
// not ours to report as leaks. Options given in ASAN_OPTIONS still come on top of these.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:allow_user_segv_handler=1";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libjvm.so\n"
         "leak:libjava.so\n"
         "leak:libjli.so\n"
         "leak:libzip.so\n"
         "leak:libnio.so\n"
         "leak:libnet.so\n"
         "leak:libjimage.so\n";
}

JNIEnv* TestJvm::Env() {
  static JNIEnv* env = [] {
    std::string classPath = std::string("-Djava.class.path=") + SW_JNI_CLASSES;
    // The interpreter alone and a small serial heap: few threads, quick to start under ASan.
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>("-Xint"), nullptr},
        {const_cast<char*>("-Xrs"), nullptr},
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        {const_cast<char*>("-XX:-UsePerfData"), nullptr},
        {const_cast<char*>("-Xmx64m"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* made = nullptr;
    const jint result = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&made), &args);
    if (result != JNI_OK) {
      ADD_FAILURE() << "JNI_CreateJavaVM failed: " << result;
      return static_cast<JNIEnv*>(nullptr);
    }
    return made;
  }();
  return env;
}

void TestJvm::StartActivity(bool withVibrator) {
  JNIEnv* env = Env();
  jclass activity = env->FindClass("org/libsdl/app/SDLActivity");
  Expect(env, activity != nullptr, "the activity stand-in is on the class path");
  jmethodID start = env->GetStaticMethodID(activity, "start", "(Z)V");
  env->CallStaticVoidMethod(activity, start, withVibrator ? JNI_TRUE : JNI_FALSE);
  Expect(env, true, "SDLActivity.start");
  env->DeleteLocalRef(activity);
}

void TestJvm::FailVibratorWith(const char* kind) {
  JNIEnv* env = Env();
  jclass vibrator = env->FindClass("android/os/Vibrator");
  Expect(env, vibrator != nullptr, "the vibrator stand-in is on the class path");
  jfieldID field = env->GetStaticFieldID(vibrator, "failWith", "Ljava/lang/String;");
  jstring value = kind != nullptr ? env->NewStringUTF(kind) : nullptr;
  env->SetStaticObjectField(vibrator, field, value);
  Expect(env, true, "Vibrator.failWith");
  if (value != nullptr) {
    env->DeleteLocalRef(value);
  }
  env->DeleteLocalRef(vibrator);
}

std::vector<std::string> TestJvm::TakeCalls() {
  JNIEnv* env = Env();
  jclass calls = env->FindClass("stackwood/test/Calls");
  Expect(env, calls != nullptr, "the call log is on the class path");
  jmethodID take = env->GetStaticMethodID(calls, "take", "()Ljava/lang/String;");
  auto text = static_cast<jstring>(env->CallStaticObjectMethod(calls, take));
  Expect(env, text != nullptr, "Calls.take");
  std::vector<std::string> lines;
  if (text != nullptr) {
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::istringstream all(chars);
    for (std::string line; std::getline(all, line);) {
      lines.push_back(line);
    }
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
  }
  env->DeleteLocalRef(calls);
  return lines;
}
