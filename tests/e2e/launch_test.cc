// The real Launcher in a temporary installation, with the stand-in game:
//   <temp>/Title/GameConfig.qxcf, <temp>/Title/Game, <temp>/Title/Launcher/Launcher
// and the cache folder <temp>/cache (a rooted CacheFolderPath). Runs natively
// and, in the Windows build, with Launcher.exe under Wine.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/program_run.h"
#include "tests/support/brotli.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::ProgramRun;
using testing::support::BrotliCompress;
using testing::support::TempFolder;

const bool kWindows = platform::HostPathStyle() == platform::PathStyle::kWindows;
const std::string kLineEnd = kWindows ? "\r\n" : "\n";
const char kSeparator = platform::Separator(platform::HostPathStyle());

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(fs::path(path), std::ios::binary) << content;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in{fs::path(path)};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() {
    // The binaries lie next to this test's own build folder.
    const fs::path build = fs::path(platform::SystemPlatform().BaseFolder());
    fs::create_directories(launcher_folder_);
    fs::copy_file(build / ".." / "launcher" / LAUNCHER_BINARY, launcher_);
    fs::copy_file(build / GAME_BINARY, temp_.Path("Title") + kSeparator + GAME_BINARY);
    temp_.MakeFolder("cache/GameData/www");
    temp_.Write("cache/GameData/www/a.js", "a");
  }

  json Manifest(const std::string& extra_args) const {
    return {{"bootInfo", {{"exeLocation", "Game"}, {"extraArgs", extra_args}}},
            {"config", {{"cacheFolderPath", cache_}, {"autoClearCache", true}}}};
  }

  void WriteManifest(const json& manifest) { WriteFile(manifest_, BrotliCompress(manifest.dump())); }

  ProgramRun RunLauncher() {
    return platform::RunProgram(launcher_, "--ignored", temp_.MakeFolder("capture"));
  }

  std::vector<std::string> Record() const { return ReadLines(record_); }

  // Whether the game ran to its end: its record ends in "done".
  bool GameEnded() const {
    const std::vector<std::string> record = Record();
    return !record.empty() && record.back() == "done";
  }

  TempFolder temp_;
  const std::string root_ = temp_.MakeFolder("Title");
  const std::string launcher_folder_ = temp_.Path("Title/Launcher");
  const std::string launcher_ = launcher_folder_ + kSeparator + LAUNCHER_BINARY;
  const std::string manifest_ = temp_.Path("Title/GameConfig.qxcf");
  const std::string cache_ = temp_.Path("cache");
  const std::string record_ = temp_.Path("Title") + kSeparator + GAME_BINARY + ".record";
};

TEST_F(LaunchTest, StartsTheGameWaitsForItAndClearsTheCache) {
  json manifest = Manifest(R"(--record --sleep-ms=300 "two words" --exit=3)");
  manifest["bootInfo"]["useBaseFolderForSaves"] = true;
  WriteManifest(manifest);

  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");

  const std::string game_data = cache_ + kSeparator + "GameData";
  const std::string save = launcher_folder_ + kSeparator + "UserData";
  const std::string pid = std::to_string(run.process_id);
  std::vector<std::string> expected;
  if (kWindows) {
    // The whole command line as the game received it, two spaces and all.
    const std::string game = root_ + kSeparator + GAME_BINARY;
    expected.push_back("command-line \"" + game + "\" --nwapp=\"" + game_data +
                       R"(" --record --sleep-ms=300 "two words" --exit=3 --save=")" + save +
                       "\" --rqId=" + pid + " --rqTarget=Launcher");
  }
  for (const std::string& arg :
       {"--nwapp=" + game_data, std::string("--record"), std::string("--sleep-ms=300"),
        std::string("two words"), std::string("--exit=3"), "--save=" + save, "--rqId=" + pid,
        std::string("--rqTarget=Launcher")}) {
    expected.push_back("arg " + arg);
  }
  // The cache was there until the game had ended, and the launcher waited.
  expected.push_back("game-data yes");
  expected.push_back("done");
  EXPECT_EQ(Record(), expected);
  EXPECT_FALSE(fs::exists(cache_));
  EXPECT_NE(run.output.find("stand-in game started with 8 arguments"), std::string::npos)
      << run.output;
}

TEST_F(LaunchTest, KeepsTheCacheWhenTheManifestSaysSo) {
  json manifest = Manifest("--record");
  manifest["config"]["autoClearCache"] = false;
  WriteManifest(manifest);
  temp_.Write("cache/GameData/FileCatalog.qxfc", BrotliCompress(R"({"catalog": []})"));

  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(GameEnded());
  EXPECT_TRUE(fs::exists(temp_.Path("cache/GameData/www/a.js")));
}

TEST_F(LaunchTest, WaitsForTheGameOnlyNotForWhatItStarted) {
  WriteManifest(Manifest("--record --spawn-child"));
  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(GameEnded());
  EXPECT_FALSE(fs::exists(record_ + ".child")) << "the launcher waited for the game's child";

  WriteFile(record_ + ".release", "");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record_ + ".child") && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(record_ + ".child"));
}

TEST_F(LaunchTest, TheGameInheritsNoDescriptorOfTheLauncher) {
  if (kWindows) GTEST_SKIP() << "descriptors are a posix matter";
  WriteManifest(Manifest("--record"));
  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  for (const std::string& line : Record()) EXPECT_EQ(line.rfind("descriptor", 0), std::string::npos) << line;
}

TEST_F(LaunchTest, EachMessageIsOneLineAndStatusZero) {
  struct Case {
    const char* what;
    bool manifest;
    bool cache;
    bool game;
    const char* message;
  };
  const Case cases[] = {
      {"no manifest", false, true, true, "The manifest is missing. Please re-install the game."},
      {"no cache", true, false, true, "The cache isn't ready. Please run the Game Kindler first."},
      {"no game", true, true, false, "The executable isn't present. Please re-install the game."},
  };
  for (const Case& c : cases) {
    fs::remove(manifest_);
    if (c.manifest) WriteManifest(Manifest("--record"));
    fs::remove_all(cache_);
    if (c.cache) temp_.Write("cache/GameData/www/a.js", "a");
    if (!c.game) fs::remove(root_ + kSeparator + GAME_BINARY);

    const ProgramRun run = RunLauncher();
    EXPECT_EQ(run.exit_status, 0) << c.what;
    EXPECT_EQ(run.output, c.message + kLineEnd) << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
    EXPECT_FALSE(fs::exists(record_)) << c.what;
    EXPECT_EQ(fs::exists(temp_.Path("cache/GameData/www/a.js")), c.cache) << c.what;
  }
}

TEST_F(LaunchTest, AMalformedManifestEndsTheRunWithAnErrorAndTheCacheUntouched) {
  WriteFile(manifest_, "this is no Brotli stream");
  const ProgramRun run = RunLauncher();
  EXPECT_NE(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors.rfind("unhandled error: ", 0), 0u) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_TRUE(fs::exists(temp_.Path("cache/GameData/www/a.js")));
}

}  // namespace
