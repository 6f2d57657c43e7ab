/*
 * Keeps the run's settings and its quit request in one process-wide state, and asks the platform
 * about the device: system properties and SDL on Android, uname elsewhere. Quit merely records the
 * request, so the main loop has to poll quitRequested and then read exitCode.
 */
#include "engine/core/application.h"

#include <sys/utsname.h>

#ifdef __ANDROID__
#include <SDL.h>
#include <sys/system_properties.h>
#endif

namespace sw {
namespace {

struct State {
  std::string dataFolder = ".";
  bool headless = false;
  bool quit = false;
  int exitCode = 0;
};

// Built on first call, so the setters work even from another file's static initialisation.
State& S() {
  static State state;
  return state;
}

}  // namespace

const std::string& Application::productName() {
  static const std::string name = "Stackwood";
  return name;
}

// Refers to the stored string itself, so a later SetPersistentDataPath shows through a kept
// reference.
const std::string& Application::persistentDataPath() {
  return S().dataFolder;
}

#ifdef __ANDROID__
namespace {

std::string SystemProperty(const char* name) {
  // Zeroed first, so a property that yields nothing reads as an empty string.
  char value[PROP_VALUE_MAX] = {};
  __system_property_get(name, value);
  return value;
}

}  // namespace

// On a phone: the model name, and the description in the form "Android OS 10 / API-29 (...)",
// from which the vibration bridge reads the API level.
std::string Application::deviceModel() {
  return SystemProperty("ro.product.model");
}

std::string Application::operatingSystem() {
  return "Android OS " + SystemProperty("ro.build.version.release") + " / API-" +
         std::to_string(SDL_GetAndroidSDKVersion()) + " (" + SystemProperty("ro.build.id") + ")";
}
#else
std::string Application::deviceModel() {
  utsname info{};
  if (uname(&info) != 0) {
    return "unknown";
  }
  return info.nodename;
}

std::string Application::operatingSystem() {
  utsname info{};
  if (uname(&info) != 0) {
    return "Linux";
  }
  return std::string("Linux ") + info.release;
}
#endif

bool Application::isHeadless() {
  return S().headless;
}
void Application::SetPersistentDataPath(const std::string& folder) {
  S().dataFolder = folder;
}
void Application::SetHeadless(bool headless) {
  S().headless = headless;
}

void Application::Quit(int exitCode) {
  // When Quit is called again before the loop ends, the last exit code wins.
  S().quit = true;
  S().exitCode = exitCode;
}

bool Application::quitRequested() {
  return S().quit;
}
int Application::exitCode() {
  return S().exitCode;
}

void Application::ResetQuit() {
  S().quit = false;
  S().exitCode = 0;
}

}  // namespace sw
