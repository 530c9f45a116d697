#ifndef TESTS_SUPPORT_SNAPSHOT_H_
#define TESTS_SUPPORT_SNAPSHOT_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace testing::support {

// Everything below `folder`, links not followed: each item's path relative
// to it, with "<folder>", "<link>", a small file's content or a large one's
// size. Two snapshots are equal when nothing below the folder changed.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> items;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(folder);
    if (it->is_symlink()) {
      items[relative.generic_string()] = "<link>";
    } else if (it->is_directory()) {
      items[relative.generic_string()] = "<folder>";
    } else if (it->file_size(error) > 4096) {
      // Programs and other large files: their size stands for their content.
      items[relative.generic_string()] = "<" + std::to_string(it->file_size(error)) + " bytes>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      items[relative.generic_string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  if (error) items["<error>"] = error.message();
  return items;
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_SNAPSHOT_H_
