#pragma once

#include <cstddef>
#include <string>

namespace sw {

// Reads a regular file of at most `maxBytes` into `text`. A FIFO, a device, a socket or a folder
// is refused without blocking on it or reading it; a longer file is refused once `maxBytes` is
// passed, whatever it claims its size is. On failure `why` says what is wrong, without the path.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why);

}  // namespace sw
