/*
 * Opens a path, checks the type and size of what was opened, then copies it in 16 KiB pieces into
 * a local string. The type check comes before the first read. The caller's text is replaced only
 * at the very end, so a failure leaves it as it was.
 */
#include "engine/fields/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sw {

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text,
                     std::string& why) {
  // O_NONBLOCK makes opening a FIFO that has no writer return at once; the type check below then
  // refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    why = "is not a regular file";
    return false;
  }
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    ::close(fd);
    why = "holds " + std::to_string(info.st_size) + " bytes, more than the " +
          std::to_string(maxBytes) + " this file may have";
    return false;
  }
  std::string content;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      // The message is built before close, which may change errno.
      why = std::string("cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      return false;
    }
    if (n == 0) {
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
    // Checked again because a file can grow after fstat.
    if (content.size() > maxBytes) {
      ::close(fd);
      why = "holds more than the " + std::to_string(maxBytes) + " bytes this file may have";
      return false;
    }
  }
  ::close(fd);
  text = std::move(content);
  return true;
}

}  // namespace sw
