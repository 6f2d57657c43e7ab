#pragma once

#include <string>
#include <string_view>

namespace sw {

// Where relative data paths start: the game's data folder unless set (tests point it at their
// fixtures).
const std::string& DataFolder();
void SetDataFolder(const std::string& folder);

// A path written in a data file stays beneath the folder it starts from: it is relative and has
// no ".." step.
bool IsDataRelative(std::string_view path);

}  // namespace sw
