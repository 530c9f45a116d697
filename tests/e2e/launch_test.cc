// The launch road end to end: the game's command line, the wait, the
// clean-up and the three messages.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/installation.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::ProgramRun;
using testing::e2e::kLineEnd;
using testing::e2e::kSeparator;
using testing::e2e::kWindows;
using testing::e2e::WriteFile;
using testing::support::BrotliCompress;

// Adds nothing to InstallationTest, so each test gets its own fresh installation, with the cache
// already holding GameData/www/a.js from the fixture's constructor.
class LaunchTest : public testing::e2e::InstallationTest {};

TEST_F(LaunchTest, StartsTheGameWaitsForItAndClearsTheCache) {
  // The quoted "two words" must reach the game as one argument. The 300 ms sleep puts the game's
  // "game-data" check well after its start, so a launcher that cleared the cache without waiting
  // would make it record "no".
  json manifest = Manifest(R"(--record --sleep-ms=300 "two words" --exit=3)");
  // With this flag the expected --save= folder is Launcher/UserData beside the launcher binary, as
  // built below.
  manifest["bootInfo"]["useBaseFolderForSaves"] = true;
  WriteManifest(manifest);

  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");

  const std::string game_data = cache_ + kSeparator + "GameData";
  const std::string save = launcher_folder_ + kSeparator + "UserData";
  // The game gets the launcher's own process id through --rqId, so the expected value comes from
  // the id the run reports.
  const std::string pid = std::to_string(run.process_id);
  std::vector<std::string> expected;
  // The test expects the game's "command-line" record line only on Windows; elsewhere the record
  // starts at the first "arg" line.
  if (kWindows) {
    // The whole command line as the game received it, two spaces and all.
    const std::string game = root_ + kSeparator + GAME_BINARY;
    expected.push_back("command-line \"" + game + "\" --nwapp=\"" + game_data +
                       R"(" --record --sleep-ms=300 "two words" --exit=3 --save=")" + save +
                       "\" --rqId=" + pid + " --rqTarget=Launcher");
  }
  // Eight arguments in this order: the launcher's --nwapp first, the four extra arguments with
  // their quotes gone, then --save, --rqId and --rqTarget. The output check at the end counts the
  // same 8.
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
  // Manifest() sets autoClearCache to true, so the whole cache folder is gone, not only GameData.
  EXPECT_FALSE(fs::exists(cache_));
  // The game prints this line itself; finding it in the launcher run's output shows the game's
  // output reaches it.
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
  // With autoClearCache false, even the file the fixture put into the cache survives the run.
  EXPECT_TRUE(fs::exists(temp_.Path("cache/GameData/www/a.js")));
}

TEST_F(LaunchTest, WaitsForTheGameOnlyNotForWhatItStarted) {
  WriteManifest(Manifest("--record --spawn-child"));
  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(GameEnded());
  // Had the launcher waited for the child as well, the child would have reached its own 60 s limit
  // and written this file before the run returned.
  EXPECT_FALSE(fs::exists(record_ + ".child")) << "the launcher waited for the game's child";

  WriteFile(record_ + ".release", "");
  // 30 s stays below the child's 60 s give-up, so a .child file found in this loop comes from the
  // release.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record_ + ".child") && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(record_ + ".child"));
}

TEST_F(LaunchTest, TheGameInheritsNoDescriptorOfTheLauncher) {
  // The game lists open descriptors from /proc/self/fd only on posix.
  if (kWindows) GTEST_SKIP() << "descriptors are a posix matter";
  WriteManifest(Manifest("--record"));
  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  // The game notes each descriptor from 3 to 255 that is open at its end. Any such line means one
  // of the launcher's descriptors stayed open in the game.
  for (const std::string& line : Record())
    EXPECT_EQ(line.rfind("descriptor", 0), std::string::npos) << line;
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
  // All cases share one installation, so each pass rebuilds the manifest and cache from scratch.
  // The game binary is never put back once removed, so the "no game" case must stay last.
  for (const Case& c : cases) {
    fs::remove(manifest_);
    if (c.manifest) WriteManifest(Manifest("--record"));
    fs::remove_all(cache_);
    if (c.cache) temp_.Write("cache/GameData/www/a.js", "a");
    if (!c.game) fs::remove(root_ + kSeparator + GAME_BINARY);

    const ProgramRun run = RunLauncher();
    EXPECT_EQ(run.exit_status, 0) << c.what;
    // Exactly one line, ending in the host's line end (CRLF on Windows).
    EXPECT_EQ(run.output, c.message + kLineEnd) << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
    EXPECT_FALSE(fs::exists(record_)) << c.what;
    // The cache survives exactly when it existed: stopping with a message deletes nothing.
    EXPECT_EQ(fs::exists(temp_.Path("cache/GameData/www/a.js")), c.cache) << c.what;
  }
}

TEST_F(LaunchTest, AMalformedManifestEndsTheRunWithAnErrorAndTheCacheUntouched) {
  // Unlike the missing manifest above, a manifest that fails to decode ends through the
  // unhandled-error path with a non-zero status.
  WriteFile(manifest_, "this is no Brotli stream");
  const ProgramRun run = RunLauncher();
  EXPECT_NE(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors.rfind("unhandled error: ", 0), 0u) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  EXPECT_FALSE(fs::exists(record_));
  // The failure comes before any clean-up, so the cache file stays.
  EXPECT_TRUE(fs::exists(temp_.Path("cache/GameData/www/a.js")));
}

}  // namespace
