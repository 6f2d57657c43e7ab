#pragma once

#include <string>

namespace sw {

// Facts about the running program that the game reads: its name, where its data lives and what
// it runs on, and a way to ask the main loop to stop.
class Application {
 public:
  static const std::string& productName();
  // The data folder of this run (settings, screenshots).
  static const std::string& persistentDataPath();
  // The application's data path: the data folder followed by "/Assets".
  static std::string dataPath() { return persistentDataPath() + "/Assets"; }
  // The device model and the operating-system description. On the desktop: the machine's name,
  // and "Linux" with the kernel release.
  static std::string deviceModel();
  static std::string operatingSystem();
  static bool isHeadless();

  static void SetPersistentDataPath(const std::string& folder);
  static void SetHeadless(bool headless);

  // Asks the main loop to end after the current frame, with this exit code.
  static void Quit(int exitCode = 0);
  static bool quitRequested();
  static int exitCode();
  static void ResetQuit();
};

}  // namespace sw
