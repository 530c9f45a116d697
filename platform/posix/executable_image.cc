/*
 * Gets the running executable's path from /proc/self/exe, growing the buffer until the path fits.
 */
#include "platform/posix/executable_image.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/errno_error.h"

namespace platform::posix {

std::string ExecutableImagePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) ThrowErrno(errno, "cannot read the path of the running executable");
    // readlink truncates without saying so, so a result that fills all 256 bytes may be cut short
    // and the loop retries with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform::posix
