#pragma once

#include "engine/ui/safe_area.h"

namespace sw {

// The window's safe-area insets on Android, as the game's activity last heard them from the
// system (its getSafeAreaInsets(): the display cutout, the system bars, the rounded corners), in
// pixels. False, with `insets` untouched, anywhere else or when the activity cannot say.
bool ReadAndroidSafeArea(ScreenInsets& insets);

}  // namespace sw
