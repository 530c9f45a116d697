#ifndef TESTS_E2E_INSTALLATION_H_
#define TESTS_E2E_INSTALLATION_H_

// The real Launcher in a temporary installation, with the stand-in game:
//   <temp>/Title/GameConfig.qxcf, <temp>/Title/Game, <temp>/Title/Launcher/Launcher
// and the cache folder <temp>/cache (a rooted CacheFolderPath). Runs natively
// and, in the Windows build, with Launcher.exe under Wine.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/program_run.h"
#include "tests/support/brotli.h"
#include "tests/support/temp_folder.h"

namespace testing::e2e {

inline const bool kWindows = platform::HostPathStyle() == platform::PathStyle::kWindows;
inline const std::string kLineEnd = kWindows ? "\r\n" : "\n";
inline const char kSeparator = platform::Separator(platform::HostPathStyle());

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in{std::filesystem::path(path)};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A run that ended through the unhandled-error path: a non-zero status and one
// line on standard error.
inline void ExpectOneErrorLine(const platform::ProgramRun& run, const std::string& what) {
  EXPECT_NE(run.exit_status, 0) << what;
  EXPECT_EQ(run.errors.rfind("unhandled error: ", 0), 0u) << what << ": " << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << what << ": " << run.errors;
}

class InstallationTest : public ::testing::Test {
 protected:
  InstallationTest() {
    // The binaries lie next to this test's own build folder.
    const std::filesystem::path build =
        std::filesystem::path(platform::SystemPlatform().folders.BaseFolder());
    std::filesystem::create_directories(launcher_folder_);
    std::filesystem::copy_file(build / ".." / "launcher" / LAUNCHER_BINARY, launcher_);
    std::filesystem::copy_file(build / GAME_BINARY, temp_.Path("Title") + kSeparator + GAME_BINARY);
    temp_.MakeFolder("cache/GameData/www");
    temp_.Write("cache/GameData/www/a.js", "a");
  }

  nlohmann::json Manifest(const std::string& extra_args) const {
    return {{"bootInfo", {{"exeLocation", "Game"}, {"extraArgs", extra_args}}},
            {"config", {{"cacheFolderPath", cache_}, {"autoClearCache", true}}}};
  }

  void WriteManifest(const nlohmann::json& manifest) {
    WriteFile(manifest_, testing::support::BrotliCompress(manifest.dump()));
  }

  platform::ProgramRun RunLauncher() {
    return platform::RunProgram(launcher_, "--ignored", temp_.MakeFolder("capture"));
  }

  std::vector<std::string> Record() const { return ReadLines(record_); }

  // Whether the game was started with "--record": it notes that at once.
  bool GameStarted() const { return std::filesystem::exists(record_ + ".running"); }

  // Whether the game ran to its end: its record ends in "done".
  bool GameEnded() const {
    const std::vector<std::string> record = Record();
    return !record.empty() && record.back() == "done";
  }

  testing::support::TempFolder temp_;
  const std::string root_ = temp_.MakeFolder("Title");
  const std::string launcher_folder_ = temp_.Path("Title/Launcher");
  const std::string launcher_ = launcher_folder_ + kSeparator + LAUNCHER_BINARY;
  const std::string manifest_ = temp_.Path("Title/GameConfig.qxcf");
  const std::string cache_ = temp_.Path("cache");
  const std::string record_ = temp_.Path("Title") + kSeparator + GAME_BINARY + ".record";
};

}  // namespace testing::e2e

#endif  // TESTS_E2E_INSTALLATION_H_
