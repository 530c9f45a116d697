#ifndef PLATFORM_POSIX_SPAWN_ARGUMENTS_H_
#define PLATFORM_POSIX_SPAWN_ARGUMENTS_H_

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace platform::posix {

// The argument vector for posix_spawn: the executable, then the argument
// string split as the Windows C runtime splits it, then a null.
class SpawnArguments {
 public:
  SpawnArguments(const std::string& executable, const std::string& arguments)
      : words_(SplitArguments(arguments)) {
    words_.insert(words_.begin(), executable);
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  SpawnArguments(const SpawnArguments&) = delete;
  SpawnArguments& operator=(const SpawnArguments&) = delete;

  char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_SPAWN_ARGUMENTS_H_
