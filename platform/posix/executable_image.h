#ifndef PLATFORM_POSIX_EXECUTABLE_IMAGE_H_
#define PLATFORM_POSIX_EXECUTABLE_IMAGE_H_

#include <string>

namespace platform::posix {

// The full path of this process's executable image, as /proc/self/exe gives
// it. Raises an Error when it cannot be read.
std::string ExecutableImagePath();

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_EXECUTABLE_IMAGE_H_
