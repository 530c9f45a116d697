#ifndef TESTS_SUPPORT_BIND_MOUNT_H_
#define TESTS_SUPPORT_BIND_MOUNT_H_

// posix only: a bind mount for the life of the object. Making one needs root
// (or a mount namespace of one's own); tests skip where it cannot be made.

#include <sys/mount.h>

#include <string>

namespace testing::support {

class BindMount {
 public:
  BindMount(const std::string& source, const std::string& target) : target_(target) {
    mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string target_;
  bool mounted_ = false;
};

}  // namespace testing::support

#endif  // TESTS_SUPPORT_BIND_MOUNT_H_
