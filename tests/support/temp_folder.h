#ifndef TESTS_SUPPORT_TEMP_FOLDER_H_
#define TESTS_SUPPORT_TEMP_FOLDER_H_

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "errors/error.h"
#include "platform/platform.h"

namespace testing::support {

// A fresh folder below the system's temporary folder, removed with its content
// when the test ends. Paths are given in the host's native form.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("launcher-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    // Not std::filesystem::remove_all: mingw's version spins forever on an
    // entry that vanishes while it walks, which happens under Wine when a
    // program that just ended still held a file open. The system's own
    // deletion walks once; a few retries give late handles time to close.
    for (int attempt = 0; attempt < 50 && std::filesystem::exists(path_, ignored); ++attempt) {
      try {
        platform::SystemPlatform().folder_trees.DeleteFolderTree(path_.string(), {});
      } catch (const errors::Error&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path() const { return path_.string(); }

  // The path of `relative` inside the folder (nothing is created).
  std::string Path(std::string_view relative) const {
    return (path_ / std::filesystem::path(relative)).make_preferred().string();
  }

  // Writes `content` to `relative`, creating folders on the way; returns its path.
  std::string Write(std::string_view relative, std::string_view content) const {
    const std::filesystem::path file = path_ / std::filesystem::path(relative).make_preferred();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file.string();
  }

  // Creates the folder `relative`; returns its path.
  std::string MakeFolder(std::string_view relative) const {
    const std::filesystem::path folder = path_ / std::filesystem::path(relative).make_preferred();
    std::filesystem::create_directories(folder);
    return folder.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace testing::support

#endif  // TESTS_SUPPORT_TEMP_FOLDER_H_
