#ifndef TESTS_SUPPORT_TEMP_FOLDER_H_
#define TESTS_SUPPORT_TEMP_FOLDER_H_

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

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
    std::filesystem::remove_all(path_, ignored);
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
