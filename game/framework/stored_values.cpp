// What the game keeps in the settings store, declared once: a stored value of another kind or out
// of its range is damaged (a level number below 0, a coin total below 0, a level number written
// as a text) and is dropped with a warning instead of being read silently wrong.
#include "engine/prefs/prefs.h"
#include "game/framework/tag_ids.h"

#include <climits>

namespace {

const bool kDeclared = [] {
  sw::Prefs::ExpectInt(TagIDs::savedLevelNum, 0, INT_MAX);  // 0: none yet, made 1 at the start
  sw::Prefs::ExpectInt(TagIDs::curLevelNum, 0, INT_MAX);
  sw::Prefs::ExpectInt(TagIDs::coinNum, 0, INT_MAX);
  sw::Prefs::ExpectString(TagIDs::playerName);
  sw::Prefs::ExpectInt(TagIDs::hintsSeen, 0, INT_MAX);
  sw::Prefs::ExpectInt("SoundOn", 0, 1);
  sw::Prefs::ExpectInt("VibratorEnable", 0, 1);
  return true;
}();

}  // namespace
