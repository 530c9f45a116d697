// The cache-integrity guard on the in-memory platform: the road sets it up,
// the test raises changes while the game "runs", and the calls show what the
// handler did.

#include "launcher/cache_guard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "launcher/game_handoff.h"
#include "launcher/program.h"
#include "manifest/file_hasher.h"
#include "platform/fake/call_log.h"
#include "platform/fake/file_system.h"
#include "platform/fake/file_tree.h"
#include "tests/support/brotli.h"
#include "tests/support/fake_system.h"

namespace launcher {
namespace {

using errors::Error;
using errors::ErrorKind;
using Pellmor::TessaryCommon::FileHasher;
using testing::support::BrotliCompress;
using testing::support::FakeSystem;

// Every path below is spelled with the Windows rules of the default in-memory tree; the posix
// style is not used in this file.
constexpr char kManifest[] = R"(C:\Play\Title\GameConfig.qxcf)";
constexpr char kExecutable[] = R"(C:\Play\Title\bin\Start.exe)";
// The road is expected to resolve the manifest's cacheFolderBase 2 and cacheFolderPath
// Vendor/Cache to this folder, as the WatchLastAccess and DeleteFolderTree calls checked below
// show.
constexpr char kCache[] = R"(C:\Users\Ann\AppData\Local\Vendor\Cache)";
// The catalog lies inside the watched folder; the ordering test shows it is read before the watch
// starts, so that read raises no change.
constexpr char kCatalog[] = R"(C:\Users\Ann\AppData\Local\Vendor\Cache\GameData\FileCatalog.qxfc)";

// Hashes the content in a throwaway tree with its own log, so computing an expected hash adds no
// OpenForHashing call to any launch's log; a file with the same content then matches, as the
// intact cases expect.
std::string HashOf(const std::string& content) {
  platform::fake::CallLog log;
  platform::fake::FakeFileTree tree;
  platform::fake::FakeFileSystem files(tree, log);
  tree.AddFile(R"(C:\file)", content);
  return FileHasher::ComputeFileHash(R"(C:\file)", files);
}

// A catalog entry as JSON, whose hash is that of `content`.
std::string Entry(const std::string& name, const std::string& content) {
  // The name goes into the JSON exactly as given, with forward slashes, while the cache's files
  // use backslashes; the cases show only the bare name after the last separator is searched.
  return R"({"fileName": ")" + name + R"(", "fileHash": ")" + HashOf(content) + R"("})";
}

std::string Catalog(const std::vector<std::string>& entries) {
  std::string text = R"({"catalog": [)";
  // Entries are joined with ", "; an empty list gives {"catalog": []}.
  for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? ", " : "") + entries[i];
  return text + "]}";
}

// InCache("") is the cache folder with a trailing backslash, the prefix that Hashed cuts off.
std::string InCache(const std::string& relative) { return std::string(kCache) + "\\" + relative; }

// A desktop launcher whose manifest asks for the guard, with a catalog and
// the cache's files.
struct GuardedLaunch {
  // The config text replaces the default as a whole and is spliced into the config object after
  // cacheFolderPath, so it must be JSON members. Tests that need the clean-up pass both
  // autoClearCache and strictCacheIntegrity.
  explicit GuardedLaunch(const std::string& catalog,
                         const std::vector<std::pair<std::string, std::string>>& files = {},
                         const std::string& config = R"("autoClearCache": false)") {
    // The manifest and the catalog are stored Brotli-compressed; a catalog of "null" is compressed
    // as it stands.
    system.tree.AddFile(
        kManifest, BrotliCompress(R"({"bootInfo": {"exeLocation": "bin/Start"}, "config": {)"
                                  R"("cacheFolderBase": 2, "cacheFolderPath": "Vendor/Cache", )" +
                                  config + "}}"));
    system.tree.AddFile(kExecutable, "MZ");
    system.tree.AddFile(kCatalog, BrotliCompress(catalog));
    for (const auto& [relative, content] : files) system.tree.AddFile(InCache(relative), content);
  }

  // Runs the road; `while_game_runs` raises changes while it waits for the game.
  void Run(std::function<void()> while_game_runs) {
    // The fake process table runs this while the road waits for the game, that is, while the
    // guard's watch is active.
    system.processes.while_waiting = std::move(while_game_runs);
    program.Main({});
  }

  // RaiseChange returns false when no watch takes the change. A failed ASSERT returns from the
  // lambda only, so the rest of that case's changes are skipped while the run goes on.
  void RunRaising(const std::vector<std::string>& changes) {
    Run([&] {
      for (const std::string& change : changes)
        ASSERT_TRUE(system.change_watching.RaiseChange(change));
    });
  }

  // Counts every kill of the run, whether it came from the special name or from a mismatch.
  std::size_t Kills() const { return system.log.CallsNamed({"KillProcessTree"}).size(); }

  // The relative paths of the items hashed, in order.
  std::vector<std::string> Hashed() const {
    std::vector<std::string> hashed;
    // Each call is logged as "OpenForHashing " and the full path. Cutting both prefixes turns
    // "OpenForHashing C:\...\Vendor\Cache\www\a.js" into "www\a.js"; this holds only for items
    // inside the cache.
    for (const std::string& call : system.log.CallsNamed({"OpenForHashing"})) {
      hashed.push_back(call.substr(std::string("OpenForHashing ").size() + InCache("").size()));
    }
    return hashed;
  }

  // Declared before program, so the fake system exists before Program is built on its platform.
  FakeSystem system;
  Program program{system.platform};
};

// Each case raises its changes during one run, then compares the kill count, whether the guard
// tripped and the items hashed. The special name kills without tripping, so kills and tripped are
// checked apart.
TEST(CacheGuardTest, HandlesEachChange) {
  struct Case {
    const char* what;
    std::string catalog;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> changes;
    std::size_t kills;
    bool tripped;
    std::vector<std::string> hashed;
  };
  // One entry whose hash is that of "a", matching the a_js file, so raising www\a.js finds it
  // intact.
  const std::string intact = Catalog({Entry("www/a.js", "a")});
  const std::vector<std::pair<std::string, std::string>> a_js = {{R"(www\a.js)", "a"}};
  // A case to a few lines; the formatter would spread each out a field a line.
  // clang-format off
  const Case cases[] = {
      {"the special name ends the game without a hash", intact, a_js,
       {".FileCatalog.qxfc", ".FileCatalog.qxfc"}, 2, false, {}},
      {"the special name in other letter case is searched like any name",
       Catalog({Entry("x/.filecatalog.qxfc", "c")}), {{".filecatalog.qxfc", "c"}},
       {".filecatalog.qxfc"}, 0, false, {".filecatalog.qxfc"}},
      {"the special name in a subfolder is searched by its bare name",
       Catalog({Entry(".FileCatalog.qxfc", "s")}), {{R"(sub\.FileCatalog.qxfc)", "s"}},
       {R"(sub\.FileCatalog.qxfc)"}, 0, false, {R"(sub\.FileCatalog.qxfc)"}},
      {"the catalog itself is searched as FileCatalog.qxfc", intact, a_js,
       {R"(GameData\FileCatalog.qxfc)"}, 0, false, {}},
      {"an intact file changes nothing", intact, a_js, {R"(www\a.js)"}, 0, false, {R"(www\a.js)"}},
      {"a mismatch trips the guard, which then ignores everything",
       Catalog({Entry("www/a.js", "a"), Entry("www/b.js", "b")}),
       {{R"(www\a.js)", "changed"}, {R"(www\b.js)", "changed"}},
       {R"(www\a.js)", ".FileCatalog.qxfc", R"(www\b.js)"}, 1, true, {R"(www\a.js)"}},
      {"the first entry that holds the bare name is selected",
       Catalog({Entry("www/data.js", "d"), Entry("www/a.js", "a")}), a_js, {R"(www\a.js)"}, 1,
       true, {R"(www\a.js)"}},
      {"letter case counts in the search", Catalog({Entry("www/main.js", "m")}),
       {{R"(www\Main.js)", "m"}}, {R"(www\Main.js)"}, 0, false, {}},
      {"the bare name follows the last separator of either kind",
       Catalog({Entry("img/c.png", "c")}), {{R"(sub\c.png)", "c"}}, {"sub/c.png", R"(sub\c.png)"},
       0, false, {"sub/c.png", R"(sub\c.png)"}},
      {"a hash in capital letters never matches",
       Catalog({R"({"fileName": "www/a.js", "fileHash": ")" + [] {
                  // The guard compares hashes with letter case counting, so the upper-cased form
                  // of the hash of "a" is expected to mismatch and kill.
                  std::string hash = HashOf("a");
                  for (char& c : hash) c = static_cast<char>(std::toupper(c));
                  return hash;
                }() + R"("})"}),
       a_js, {R"(www\a.js)"}, 1, true, {R"(www\a.js)"}},
      {"an absent hash never matches", Catalog({R"({"fileName": "www/a.js"})"}), a_js,
       {R"(www\a.js)"}, 1, true, {R"(www\a.js)"}},
      {"with an empty catalog only the special name counts", Catalog({}), a_js,
       {R"(www\a.js)", ".FileCatalog.qxfc"}, 1, false, {}},
      {"a catalog that is null is an empty one", "null", a_js,
       {R"(www\a.js)", ".FileCatalog.qxfc"}, 1, false, {}},
      {"a null list is an empty one", R"({"catalog": null})", a_js, {R"(www\a.js)"}, 0, false, {}},
      {"absent entries and entries without a name are passed over",
       Catalog({"null", "{}", R"({"fileHash": "0"})", Entry("www/a.js", "a")}), a_js,
       {R"(www\a.js)"}, 0, false, {R"(www\a.js)"}},
      {"a bare name selects the same first entry each time, wherever the item lies",
       Catalog({Entry("www/data.js", "d"), Entry("www/a.js", "a")}),
       {{R"(www\a.js)", "d"}, {R"(sub\a.js)", "a"}}, {R"(www\a.js)", R"(sub\a.js)"}, 1, true,
       {R"(www\a.js)", R"(sub\a.js)"}},
      {"each bare name keeps its own entry", Catalog({Entry("www/a.js", "a"), Entry("www/b.js", "b")}),
       {{R"(www\a.js)", "a"}, {R"(www\b.js)", "b"}, {R"(lib\a.js)", "a"}},
       {R"(www\a.js)", R"(www\b.js)", R"(lib\a.js)", "x.js", "x.js"}, 0, false,
       {R"(www\a.js)", R"(www\b.js)", R"(lib\a.js)"}},
      {"a folder is never hashed", intact, a_js, {"www"}, 0, false, {}},
      {"an item that is gone is not hashed", Catalog({Entry("gone.js", "g")}), {}, {"gone.js"}, 0,
       false, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh launch for each case, so no log, tree or guard state carries over into the next
    // case.
    GuardedLaunch launch(c.catalog, c.files);
    launch.RunRaising(c.changes);
    EXPECT_EQ(launch.Kills(), c.kills) << c.what;
    // Tells a mismatch, which trips the guard, apart from the special name, which kills without
    // tripping.
    EXPECT_EQ(launch.program.IntegrityFailed(), c.tripped) << c.what;
    EXPECT_EQ(launch.Hashed(), c.hashed) << c.what;
  }
}

// A locked file is still opened for hashing, so it appears in Hashed, but the failed hash neither
// kills nor trips.
TEST(CacheGuardTest, AFileThatCannotBeHashedDropsTheChange) {
  GuardedLaunch launch(Catalog({Entry("www/a.js", "a")}), {{R"(www\a.js)", "changed"}});
  launch.system.tree.MakeLocked(InCache(R"(www\a.js)"));
  launch.RunRaising({R"(www\a.js)"});
  EXPECT_EQ(launch.Hashed(), std::vector<std::string>{R"(www\a.js)"});
  EXPECT_EQ(launch.Kills(), 0u);
  EXPECT_FALSE(launch.program.IntegrityFailed());
}

// A second raise of an unchanged version is taken as the echo of the guard's own read and is not
// hashed, while a raise after a write is.
TEST(CacheGuardTest, TheEchoOfItsOwnReadIsNotHashedAgainButAChangeIs) {
  GuardedLaunch launch(Catalog({Entry("www/a.js", "a")}), {{R"(www\a.js)", "a"}});
  launch.Run([&] {
    launch.system.change_watching.RaiseChange(R"(www\a.js)");
    launch.system.change_watching.RaiseChange(R"(www\a.js)");  // what its own read looks like
    // Checked inside the run, because the write below makes a second hash.
    EXPECT_EQ(launch.Hashed().size(), 1u);
    // Adding the file over its own path with other content stands for a write that makes a new
    // version.
    launch.system.tree.AddFile(InCache(R"(www\a.js)"), "A");  // a write: a new version
    launch.system.change_watching.RaiseChange(R"(www\a.js)");
  });
  EXPECT_EQ(launch.Hashed().size(), 2u);
  EXPECT_EQ(launch.Kills(), 1u);
  EXPECT_TRUE(launch.program.IntegrityFailed());
}

// Where writers cannot set a file's times back (posix), a version found
// intact is not hashed again for the rest of the run; elsewhere it is hashed
// again once the echo window is over (here at once). A write is hashed on
// either.
TEST(CacheGuardTest, AnIntactVersionIsHashedOnceWhereWritesAlwaysShow) {
  // versions_settled true plays the posix rule from the comment above; false plays the rule where
  // an intact version may be hashed again.
  for (const bool settled : {true, false}) {
    FakeSystem system;
    system.change_watching.versions_settled = settled;
    system.tree.AddFile(kCatalog, BrotliCompress(Catalog({Entry("www/a.js", "a")})));
    system.tree.AddFile(InCache(R"(www\a.js)"), "a");
    // The guard is built directly on a handed-off game, without Program, so only its own hashes
    // and kills reach the log.
    GameHandoff game(system.processes);
    game.Store(system.processes.StartProcess(kExecutable, ""));
    // An echo window of zero milliseconds ends at once, so on unsettled systems each raise is
    // hashed again.
    CacheGuard guard(system.files, system.change_watching, game, kCache,
                     std::chrono::milliseconds(0));
    const auto hashes = [&] { return system.log.CallsNamed({"OpenForHashing"}).size(); };
    // Three raises of the same intact file: settled gives 1 hash, unsettled 3.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(system.change_watching.RaiseChange(R"(www\a.js)"));
    EXPECT_EQ(hashes(), settled ? 1u : 3u) << settled;
    // The write adds one hash either way, 2 or 4, and its mismatch trips the guard with a single
    // kill.
    system.tree.AddFile(InCache(R"(www\a.js)"), "A");
    system.change_watching.RaiseChange(R"(www\a.js)");
    EXPECT_EQ(hashes(), settled ? 2u : 4u) << settled;
    EXPECT_TRUE(guard.IntegrityFailed()) << settled;
    EXPECT_EQ(system.log.CallsNamed({"KillProcessTree"}).size(), 1u) << settled;
  }
}

// A change raised while the process is starting reaches the guard before the game is stored; the
// kill then comes right after StartProcess returns, before the wait.
TEST(CacheGuardTest, AChangeBeforeTheGameIsStoredEndsItAsSoonAsTheStartReturns) {
  struct Case {
    const char* what;
    const char* change;
    bool tripped;
  };
  // The special name ends the game untripped, and a mismatch trips the guard; both must kill the
  // same process that is waited on.
  const Case cases[] = {
      {"the special name", ".FileCatalog.qxfc", false},
      {"a mismatch", R"(www\a.js)", true},
  };
  for (const Case& c : cases) {
    GuardedLaunch launch(Catalog({Entry("www/a.js", "a")}), {{R"(www\a.js)", "changed"}});
    launch.system.processes.while_starting = [&] {
      launch.system.change_watching.RaiseChange(c.change);
    };
    launch.Run({});
    // The expected sequence has the kill and the wait on the same process, with nothing between
    // the start and the kill.
    EXPECT_EQ(launch.system.log.CallsNamed({"StartProcess", "KillProcessTree", "Wait"}),
              (std::vector<std::string>{launch.system.log.CallsNamed({"StartProcess"}).at(0),
                                        "KillProcessTree 1001", "Wait 1001"}))
        << c.what;
    EXPECT_EQ(launch.program.IntegrityFailed(), c.tripped) << c.what;
  }
}

// Both clean-up flags are on and the catalog is empty, so the run only shows the order of calls:
// the reads, the watch, the game, the stop and then the deletion.
TEST(CacheGuardTest, TheWatchRunsFromAfterTheCatalogReadToBeforeTheCleanUp) {
  GuardedLaunch launch(Catalog({}), {}, R"("autoClearCache": true, "strictCacheIntegrity": true)");
  launch.RunRaising({});
  EXPECT_EQ(launch.system.log.CallsNamed({"OpenForReading", "WatchLastAccess", "StartProcess",
                                          "Wait", "StopWatching", "DeleteFolderTree"}),
            (std::vector<std::string>{
                std::string("OpenForReading ") + kManifest,
                std::string("OpenForReading ") + kCatalog, std::string("WatchLastAccess ") + kCache,
                launch.system.log.CallsNamed({"StartProcess"}).at(0), "Wait 1001", "StopWatching",
                std::string("DeleteFolderTree ") + kCache}));
  // False means no watch is left after the run.
  EXPECT_FALSE(launch.system.change_watching.RaiseChange(".FileCatalog.qxfc")) << "still watching";
}

// In each case Main ends with the access-denied error, no watch is left and the cache folder
// survives, although autoClearCache is on.
TEST(CacheGuardTest, FailuresEndTheRunWithTheWatchStoppedAndTheCacheKept) {
  struct Case {
    const char* what;
    std::function<void(FakeSystem&)> prepare;
    bool started;
  };
  const Case cases[] = {
      {"the folder cannot be watched",
       [](FakeSystem& p) {
         p.change_watching.watch_failure = Error(ErrorKind::kAccessDenied, "no watch");
       },
       false},
      {"the game cannot be started",
       [](FakeSystem& p) {
         p.processes.start_failure = Error(ErrorKind::kAccessDenied, "no start");
       },
       false},
      // The handler cannot raise it on its own thread: the road does, once
      // the game has ended.
      {"the game's tree cannot be ended",
       [](FakeSystem& p) {
         p.processes.kill_failure = Error(ErrorKind::kAccessDenied, "no kill");
         // Captures p by reference; p is the launch's system, which outlives the run.
         p.processes.while_waiting = [&p] { p.change_watching.RaiseChange(".FileCatalog.qxfc"); };
       },
       true},
  };
  for (const Case& c : cases) {
    GuardedLaunch launch(Catalog({}), {},
                         R"("autoClearCache": true, "strictCacheIntegrity": true)");
    c.prepare(launch.system);
    try {
      launch.program.Main({});
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kAccessDenied) << c.what;
    }
    // One Wait only when the game was started, which tells the kill failure apart from the two
    // failures before the start.
    EXPECT_EQ(launch.system.log.CallsNamed({"Wait"}).size(), c.started ? 1u : 0u) << c.what;
    EXPECT_FALSE(launch.system.change_watching.RaiseChange(".FileCatalog.qxfc"))
        << c.what << ": still watching";
    EXPECT_TRUE(launch.system.tree.Exists(kCache)) << c.what;
  }
}

}  // namespace
}  // namespace launcher
