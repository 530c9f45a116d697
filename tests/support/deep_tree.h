#ifndef TESTS_SUPPORT_DEEP_TREE_H_
#define TESTS_SUPPORT_DEEP_TREE_H_

// posix only: a chain of folders deeper than any path can name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/posix/descriptor.h"

namespace testing::support {

// Makes `depth` nested folders named `name` below the folder `top`, each
// holding a file "f". Built one folder at a time from the last one's
// descriptor, since no path short enough names the deep ones. False when a
// step fails.
inline bool MakeDeepTree(const std::string& top, const std::string& name, int depth) {
  using platform::posix::Descriptor;
  Descriptor folder(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int level = 0; level < depth && folder.valid(); ++level) {
    const Descriptor file(::openat(folder.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const bool made = file.valid() && ::mkdirat(folder.get(), name.c_str(), 0700) == 0;
    folder =
        made ? Descriptor(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
             : Descriptor();
  }
  return folder.valid();
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_DEEP_TREE_H_
