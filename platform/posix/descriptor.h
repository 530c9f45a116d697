#ifndef PLATFORM_POSIX_DESCRIPTOR_H_
#define PLATFORM_POSIX_DESCRIPTOR_H_

#include <unistd.h>

#include <utility>

namespace platform::posix {

// Owns a file descriptor (negative for none) and closes it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_DESCRIPTOR_H_
