#pragma once

// The keys under which the game keeps its data in the settings store.
class TagIDs {
 public:
  static constexpr const char* savedLevelNum = "savedLevelNum";  // the level number shown, from 1
  static constexpr const char* curLevelNum = "curLevelNum";      // index of the next level to build
  static constexpr const char* coinNum = "coinNum";              // the coin total
  static constexpr const char* playerName = "player";            // the player's name
  static constexpr const char* hintsSeen = "hintsSeen";  // one bit for every hint already shown
  // Declared for the game's own use; nothing is stored under them.
  static constexpr const char* vibrate = "vibrate";
  static constexpr const char* savedKeyNum = "savedKeyNum";
  static constexpr const char* levelLen = "levelLen";
};
