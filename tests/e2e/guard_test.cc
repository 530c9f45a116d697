// The cache guard end to end: the real launcher guards the cache while the
// stand-in game, which has started a child and left an orphan, reads cache
// files. On posix a read is what the guard sees; Wine reports only writes,
// and only for items directly in the cache folder, so there the test itself
// tampers with such a file while the game runs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "manifest/file_hasher.h"
#include "platform/platform.h"
#include "tests/e2e/installation.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Pellmor::TessaryCommon::FileHasher;
using platform::ProgramRun;
using testing::e2e::kWindows;
using testing::e2e::WriteFile;
using testing::support::BrotliCompress;

class GuardTest : public testing::e2e::InstallationTest {
 protected:
  // A cached file (relative to the cache folder) and its catalog entry, the
  // hash of `content`.
  void AddCachedFile(const std::string& relative, const std::string& name,
                     const std::string& content) {
    const std::string path = temp_.Write("cache/" + relative, content);
    catalog_["catalog"].push_back(
        {{"fileName", name}, {"fileHash", FileHasher::ComputeFileHash(path)}});
  }

  // The manifest that asks for the guard, and the catalog.
  void Install(const std::string& extra_args, bool auto_clear_cache) {
    json manifest = Manifest(extra_args);
    manifest["config"]["autoClearCache"] = auto_clear_cache;
    manifest["config"]["strictCacheIntegrity"] = true;
    WriteManifest(manifest);
    temp_.Write("cache/GameData/FileCatalog.qxfc", BrotliCompress(catalog_.dump()));
  }

  // Lets the game's child go on (or the orphan that --spawn-orphan leaves,
  // by `record_ + ".orphan"`); true when it did, that is, when it was not
  // ended with the game.
  bool ChildRuns(const std::string& child = "") {
    const std::string record = child.empty() ? record_ : child;
    WriteFile(record + ".release", "");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < give_up) {
      if (fs::exists(record + ".child")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The reads that the game noted before making them.
  std::size_t GameReads() const { return testing::e2e::ReadLines(record_ + ".reads").size(); }

  json catalog_ = {{"catalog", json::array()}};
};

TEST_F(GuardTest, AReadOfATamperedFileEndsTheGameItsChildAndItsOrphan) {
  if (kWindows) GTEST_SKIP() << "Wine reports no reads";
  struct Case {
    const char* what;
    const char* relative;  // below the cache folder
    const char* read;      // as the game names it, below GameData
    bool tampered;
    bool auto_clear_cache;
    bool read_only = false;
  };
  const Case cases[] = {
      {"an untouched file", "GameData/www/b.js", "www/b.js", false, false},
      {"a tampered file at the top", "top.dat", "../top.dat", true, true},
      {"a tampered file in a subfolder", "GameData/www/sub/b.js", "www/sub/b.js", true, false},
      {"a tampered file made read-only", "GameData/www/b.js", "www/b.js", true, false, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(cache_);
    fs::remove(record_);
    fs::remove(record_ + ".reads");
    fs::remove(record_ + ".release");
    fs::remove(record_ + ".child");
    fs::remove(record_ + ".orphan.release");
    fs::remove(record_ + ".orphan.child");
    catalog_ = {{"catalog", json::array()}};
    AddCachedFile(c.relative, fs::path(c.relative).filename().string(), "content");
    if (c.tampered) temp_.Write("cache/" + std::string(c.relative), "CONTENT");
    if (c.read_only)
      fs::permissions(temp_.Path("cache/" + std::string(c.relative)),
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Install(std::string("--record --spawn-child --spawn-orphan --read=") + c.read +
                (c.tampered ? " --sleep-ms=30000" : " --sleep-ms=300"),
            c.auto_clear_cache);

    const ProgramRun run = RunLauncher();
    EXPECT_EQ(run.exit_status, 0) << c.what << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << c.what;
    EXPECT_EQ(GameReads(), 1u) << c.what;
    EXPECT_EQ(GameEnded(), !c.tampered) << c.what;
    EXPECT_EQ(ChildRuns(), !c.tampered) << c.what;
    EXPECT_EQ(ChildRuns(record_ + ".orphan"), !c.tampered) << c.what;
    EXPECT_EQ(fs::exists(cache_), !c.auto_clear_cache) << c.what;
  }
}

TEST_F(GuardTest, ItsOwnReadsDoNotKeepItHashing) {
  if (kWindows) GTEST_SKIP() << "Wine reports no reads";
  AddCachedFile("GameData/big.dat", "big.dat", std::string(1 << 20, 'b'));
  Install("--record --read=big.dat --sleep-ms=3000", false);

  // Every access to the file, seen from outside the launcher.
  std::mutex mutex;
  std::size_t accesses = 0;
  const auto watch = platform::SystemPlatform().change_watching.WatchLastAccess(
      cache_, [&](const platform::ChangeEvent& event) {
        if (event.relative_path != "GameData/big.dat") return;
        const std::lock_guard lock(mutex);
        ++accesses;
      });
  const auto count = [&] {
    const std::lock_guard lock(mutex);
    return accesses;
  };
  ProgramRun run;
  std::thread launcher([&] { run = RunLauncher(); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((GameReads() == 0 || count() == 0) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The guard hashes the file right after the game's read. A guard that took
  // the accesses of its own hash for new ones would go on reading the file
  // for as long as the game runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::size_t settled = count();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::size_t later = count();
  launcher.join();
  watch->Stop();

  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(GameEnded());
  EXPECT_GT(settled, 0u) << "the game's read was not seen";
  EXPECT_EQ(later, settled) << "the file was still being read after the game's one read";
}

// Where a write always shows in a file's version (posix), a version found
// intact is hashed once for the whole run, however often the game reads it.
TEST_F(GuardTest, AnIntactFileIsHashedOncePerVersion) {
  if (kWindows) GTEST_SKIP() << "Wine reports no reads, and Windows hashes again after a while";
  constexpr std::size_t kSize = 8 << 20;
  AddCachedFile("GameData/big.dat", "big.dat", std::string(kSize, 'b'));
  // Until its change time lies a while back, a version may still hide a write.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Install(
      "--record --read=big.dat --read=big.dat --read=big.dat --read-pause-ms=1200 "
      "--sleep-ms=1000",
      false);

  ProgramRun run;
  std::thread launcher([&] { run = RunLauncher(); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (GameReads() < 3 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Time for a hash of the last read, were there one.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // What the launcher has read so far: two documents and its hashes.
  std::size_t read_by_launcher = 0;
  for (const auto& process : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(process.path() / "exe", error) != fs::path(launcher_)) continue;
    std::ifstream io(process.path() / "io");
    for (std::string key; io >> key >> read_by_launcher && key != "rchar:";) {
    }
  }
  launcher.join();

  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(GameEnded());
  EXPECT_EQ(GameReads(), 3u);
  EXPECT_GE(read_by_launcher, kSize) << "the file was never hashed";
  EXPECT_LT(read_by_launcher, 2 * kSize) << "the file was hashed more than once";
}

TEST_F(GuardTest, AWriteToACatalogedFileEndsTheGameUnderWine) {
  if (!kWindows) GTEST_SKIP() << "on posix the guard sees reads, tested above";
  AddCachedFile("top.dat", "top.dat", "content");
  Install("--record --spawn-child --spawn-orphan --sleep-ms=30000", false);

  std::atomic<bool> done{false};
  ProgramRun run;
  std::thread launcher([&] {
    run = RunLauncher();
    done = true;
  });
  // Not before the game and its child run: a file this process holds open
  // while the launcher or the game starts a program would be inherited, and
  // the open handle would keep the guard from ever hashing the file.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!done && !fs::exists(record_ + ".running") && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Written again and again until the game's tree has ended: a write that
  // meets the guard's own open, or the other way round, is not reported or
  // not hashed.
  while (!done && std::chrono::steady_clock::now() < give_up) {
    WriteFile(temp_.Path("cache/top.dat"), "CONTENT");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  launcher.join();

  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(GameEnded()) << "the game ran to its end";
  EXPECT_FALSE(ChildRuns()) << "the game's child was not ended";
  EXPECT_FALSE(ChildRuns(record_ + ".orphan")) << "the game's orphaned grandchild was not ended";
  EXPECT_TRUE(fs::exists(temp_.Path("cache/top.dat")));
}

}  // namespace
