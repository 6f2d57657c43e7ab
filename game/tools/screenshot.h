#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"

// A developer aid: the key P freezes the game (the time scale goes to 0 and stays there, so
// further presses capture the same moment, at another window size for example) and saves a PNG
// of the screen into a folder per screen size, then logs the file, the folder and how many
// captures of that size there are. Placing it on any scene object enables it.
class Screenshot : public sw::Component {
 public:
  void Update() override;

  // Handles one press of the key.
  static void Capture();
  // The folder for captures of a width x height screen: the last "/Assets" of the data path
  // replaced by "/<product>_Screenshot/<width>x<height>"; a path without one is used as it is.
  static std::string FolderFor(std::string_view dataPath, std::string_view productName, int width,
                               int height);
  // A new random GUID in its 36-character form (8-4-4-4-12 lowercase hexadecimal digits).
  static std::string NewGuid();
};
