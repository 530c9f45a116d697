// The launch road on the in-memory platform, with the Windows rules.

#include "launcher/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "tests/support/brotli.h"
#include "tests/support/fake_system.h"

namespace launcher {
namespace {

using errors::Error;
using errors::ErrorKind;
using platform::KnownFolder;
using platform::PathStyle;
using testing::support::BrotliCompress;
using testing::support::FakeSystem;

// The manifest sits in the game root, one level above the launcher folder. The executable is the
// default exeLocation "bin/Start" under that root with ".exe" added. The cache is the LocalAppData
// base (cacheFolderBase 2) joined with "Vendor/Cache", with '/' turned into '\'.
constexpr char kManifest[] = R"(C:\Play\Title\GameConfig.qxcf)";
constexpr char kExecutable[] = R"(C:\Play\Title\bin\Start.exe)";
constexpr char kCache[] = R"(C:\Users\Ann\AppData\Local\Vendor\Cache)";

// Builds a log entry in the form the expected lists use for a call with one argument: the call
// name, one space, then the argument.
std::string Call(const char* name, const std::string& argument) {
  return std::string(name) + " " + argument;
}

// The manifest's "bootInfo" and "config" members, as JSON text.
struct ManifestText {
  // By default exeLocation resolves to kExecutable, and "--fast" shows up right after the GameData
  // switch in the started process's arguments.
  std::string boot = R"("exeLocation": "bin/Start", "extraArgs": "--fast")";
  // Base 2 picks the LocalAppData known folder, so with this path the road resolves kCache; tests
  // that add keys append them with a leading comma.
  std::string config = R"("cacheFolderBase": 2, "cacheFolderPath": "Vendor/Cache")";
  // Both members are bare comma-joined fragments without braces. That is why cases can replace or
  // extend them as text before they are wrapped into the one JSON object here.
  std::string Json() const {
    return "{\"bootInfo\": {" + boot + "}, \"config\": {" + config + "}}";
  }
};

// Builds a manifest that holds only boot info, which is enough for GetExecutablePath; it has no
// config, so it cannot feed GetCacheFolder.
ZemraManifest ManifestStarting(const char* exe_location) {
  // The manifest's boot info holds the exeLocation that GetExecutablePath reads.
  ZemraManifest manifest;
  auto boot = std::make_shared<ZemraManifest::BootConfig>();
  boot->SetExeLocation(exe_location);
  manifest.SetBootInfo(boot);
  return manifest;
}

// A launcher at C:\Play\Title\Launcher\run.exe on the in-memory system.
struct Launch {
  // The road expects the manifest brotli-compressed; the malformed-manifest case shows that plain
  // text there fails with kDecompression.
  void WriteManifest(const std::string& json) {
    system.tree.AddFile(kManifest, BrotliCompress(json));
  }

  // A whole installation: manifest, cache folder with a file in its
  // GameData, and the game executable.
  void Install(const ManifestText& manifest = {}, const std::string& cache = kCache) {
    // Manifest first, then a file below the cache's GameData, then the executable. With all three
    // in place, Main runs to the start of the game.
    WriteManifest(manifest.Json());
    // A file, not just the folder, so that tests can tell whether DeleteFolderTree removed the
    // whole tree by checking this path afterwards.
    system.tree.AddFile(cache + R"(\GameData\www\a.js)", "a");
    // Only the file's existence matters to the road's executable check; its content is never
    // looked at here.
    system.tree.AddFile(kExecutable, "MZ");
  }

  // An empty catalog at the place the guard reads it. The guard only reads it when the cache is
  // kept or strictCacheIntegrity is set.
  void WriteCatalog() {
    system.tree.AddFile(std::string(kCache) + R"(\GameData\FileCatalog.qxfc)",
                        BrotliCompress(R"({"catalog": []})"));
  }

  // The error Main raises; fails the test when it raises none.
  Error MainError() {
    // Only errors::Error is caught here; any other exception leaves the test body and fails it by
    // itself.
    try {
      program.Main({});
    } catch (const Error& error) {
      return error;
    }
    // Main returned normally, so the test is marked failed. The returned kPlatform error only lets
    // callers go on comparing its kind.
    ADD_FAILURE() << "no error raised";
    return Error(ErrorKind::kPlatform, "none");
  }

  // The calls that mark the steps of the road.
  std::vector<std::string> Steps() const {
    // Lookups such as BaseFolder, FullPath or KnownFolderPath are left out, so step lists stay the
    // same whichever folders the road had to look up.
    return system.log.CallsNamed({"FileExists", "FolderExists", "OpenForReading", "OwnProcessId",
                                  "OwnProcessName", "StartProcess", "Wait", "DeleteFolderTree",
                                  "WriteLine"});
  }

  // True when the log holds at least one call with exactly this name.
  bool Called(const std::string& name) const { return !system.log.CallsNamed({name}).empty(); }

  // Declared before program: members are built in declaration order, and Program is given
  // system.platform, so the fake must already exist.
  FakeSystem system;
  Program program{system.platform};
};

// The trailing separator is trimmed from the base folder to get the launcher folder, whose parent
// is the game root. A root that is a drive ("C:\") gets the manifest name appended without a
// doubled separator, and a trailing '/' is trimmed on the Windows style too.
TEST(ProgramTest, StartUpFindsTheLauncherRootAndManifest) {
  struct Case {
    PathStyle style;
    const char* base;
    const char* launcher;
    const char* root;
    const char* manifest;
  };
  const Case cases[] = {
      {PathStyle::kWindows, R"(C:\Play\Title\Launcher\)", R"(C:\Play\Title\Launcher)",
       R"(C:\Play\Title)", R"(C:\Play\Title\GameConfig.qxcf)"},
      {PathStyle::kWindows, R"(C:\Launcher\)", R"(C:\Launcher)", R"(C:\)", R"(C:\GameConfig.qxcf)"},
      {PathStyle::kWindows, R"(C:\Play\Title\Launcher/)", R"(C:\Play\Title\Launcher)",
       R"(C:\Play\Title)", R"(C:\Play\Title\GameConfig.qxcf)"},
      {PathStyle::kPosix, "/opt/title/Launcher/", "/opt/title/Launcher", "/opt/title",
       "/opt/title/GameConfig.qxcf"},
  };
  for (const Case& c : cases) {
    FakeSystem system(c.style);
    system.folders.base_folder = c.base;
    Program program(system.platform);
    // Only the path setup runs here, so no manifest or other file has to exist in the tree.
    program.InitializePaths();
    EXPECT_EQ(program.LauncherFolder(), c.launcher) << c.base;
    EXPECT_EQ(program.GameRootFolder(), c.root) << c.base;
    EXPECT_EQ(program.ManifestPath(), c.manifest) << c.base;
    // Setting up the paths alone never marks the integrity as failed.
    EXPECT_FALSE(program.IntegrityFailed());
  }
}

// A launcher folder in a drive root would have the drive's parent as game root; Main raises
// kInvalidOperation instead of going on.
TEST(ProgramTest, ALauncherInADriveRootHasNoGameRoot) {
  Launch launch;
  launch.system.folders.base_folder = R"(C:\)";
  // The manifest is there, so the error cannot be the missing-manifest message, and the console
  // stays empty.
  launch.system.tree.AddFile(R"(C:\GameConfig.qxcf)");
  EXPECT_EQ(launch.MainError().kind(), ErrorKind::kInvalidOperation);
  EXPECT_TRUE(launch.system.console.lines().empty());
}

// ".exe" is appended even when the name already ends in it ("Start.exe" gives "Start.exe.exe").
// ".." segments are kept as written, and a rooted location such as "D:/Games/Start" replaces the
// game root instead of being joined to it.
TEST(ProgramTest, TheExecutablePathGetsTheExtensionAlways) {
  struct Case {
    const char* exe_location;
    const char* path;
  };
  const Case cases[] = {
      {"bin/Start", R"(C:\Play\Title\bin\Start.exe)"},
      {"Start.exe", R"(C:\Play\Title\Start.exe.exe)"},
      {R"(bin\..\Start)", R"(C:\Play\Title\bin\..\Start.exe)"},
      {"D:/Games/Start", R"(D:\Games\Start.exe)"},
  };
  Launch launch;
  // The paths are set up first because a relative exeLocation is joined to the game root.
  launch.program.InitializePaths();
  for (const Case& c : cases) {
    EXPECT_EQ(launch.program.GetExecutablePath(ManifestStarting(c.exe_location)), c.path)
        << c.exe_location;
  }

  // With the POSIX style and the fake's default folders, the root is /play/title and no extension
  // is added.
  FakeSystem posix(PathStyle::kPosix);
  Program program(posix.platform);
  program.InitializePaths();
  EXPECT_EQ(program.GetExecutablePath(ManifestStarting("bin/Start")), "/play/title/bin/Start");
}

// Base 1 picks RoamingAppData, 2 LocalAppData and 3 CommonAppData. 0, -1 and 4 all fall to the
// temporary folder. An empty path leaves the base folder as returned, trailing separator included.
TEST(ProgramTest, TheCacheFolderBaseChoosesTheBaseFolder) {
  struct Case {
    int base;
    const char* path;
    const char* cache;
    const char* lookup;
  };
  const Case cases[] = {
      {0, "Vendor/Cache", R"(C:\Users\Ann\AppData\Local\Temp\Vendor\Cache)", "TemporaryFolder"},
      {-1, "Vendor/Cache", R"(C:\Users\Ann\AppData\Local\Temp\Vendor\Cache)", "TemporaryFolder"},
      {4, "Vendor/Cache", R"(C:\Users\Ann\AppData\Local\Temp\Vendor\Cache)", "TemporaryFolder"},
      {1, "Vendor/Cache", R"(C:\Users\Ann\AppData\Roaming\Vendor\Cache)",
       "KnownFolderPath RoamingAppData"},
      {2, "Vendor/Cache", R"(C:\Users\Ann\AppData\Local\Vendor\Cache)",
       "KnownFolderPath LocalAppData"},
      {3, "Vendor/Cache", R"(C:\ProgramData\Vendor\Cache)", "KnownFolderPath CommonAppData"},
      // Rooted once '/' is turned into '\': the base is looked up all the same.
      {2, "D:/Cache", R"(D:\Cache)", "KnownFolderPath LocalAppData"},
      {0, "", R"(C:\Users\Ann\AppData\Local\Temp\)", "TemporaryFolder"},
  };
  for (const Case& c : cases) {
    Launch launch;
    ZemraManifest manifest;
    // The config holds only the two values GetCacheFolder reads.
    auto config = std::make_shared<ZemraManifest::PackageConfig>();
    config->SetCacheFolderBase(c.base);
    config->SetCacheFolderPath(c.path);
    manifest.SetConfig(config);
    EXPECT_EQ(launch.program.GetCacheFolder(manifest), c.cache) << c.base << " " << c.path;
    // Exactly one platform call per case: the base lookup, with no FullPath or FolderExists. Even
    // a rooted path such as "D:/Cache" still has its base looked up.
    EXPECT_EQ(launch.system.log.calls(), std::vector<std::string>{c.lookup}) << c.base;
  }
}

// The whole road: read the manifest, check the cache folder, ask for the own process id and name,
// check the executable, start it, wait for it, then delete the cache.
TEST(ProgramTest, TheRoadStartsTheGameWaitsAndClearsTheCache) {
  Launch launch;
  launch.Install();
  bool cache_there_while_the_game_runs = false;
  // Runs while the road waits on the game, so the cache is shown to exist until after the process
  // has ended.
  launch.system.processes.while_waiting = [&] {
    cache_there_while_the_game_runs = launch.system.tree.Exists(kCache);
  };
  // The arguments given to Main appear nowhere in the started process's arguments below.
  launch.program.Main({"--ignored", "arguments"});

  // "rqId=4242" is the fake's own process id, "rqTarget=run" is its process name, and "Wait 1001"
  // waits on the id of the started process.
  const std::vector<std::string> expected = {
      Call("FileExists", kManifest),
      Call("OpenForReading", kManifest),
      Call("FolderExists", kCache),
      "OwnProcessId",
      "OwnProcessName",
      Call("FileExists", kExecutable),
      Call("StartProcess", kExecutable) + " | --nwapp=\"" + kCache +
          R"(\GameData" --fast --rqId=4242 --rqTarget=run)",
      "Wait 1001",
      Call("DeleteFolderTree", kCache),
  };
  EXPECT_EQ(launch.Steps(), expected);
  EXPECT_TRUE(cache_there_while_the_game_runs);
  EXPECT_FALSE(launch.system.tree.Exists(kCache));
  // Only the cache folder's own tree is deleted; its parent "Vendor" folder stays.
  EXPECT_TRUE(launch.system.tree.Exists(R"(C:\Users\Ann\AppData\Local\Vendor)"));
  EXPECT_TRUE(launch.system.console.lines().empty());
  // The start info keeps the executable path that was checked and started.
  EXPECT_EQ(launch.program.GameStartInfo().executable_path, kExecutable);
  // Asserted, not expected, because the next line calls through the pointer.
  ASSERT_NE(launch.program.GameProcess(), nullptr);
  EXPECT_EQ(launch.program.GameProcess()->Id(), 1001);
}

// The arguments are built as --nwapp="<cache>\GameData", a space, extraArgs, an optional --save
// switch, then " --rqId=<id> --rqTarget=<name>". JSON escapes in extraArgs reach the game as
// literal quotes.
TEST(ProgramTest, TheArgumentStringPieceByPiece) {
  struct Case {
    const char* boot;
    const char* process_name;
    const char* after_game_data;
  };
  const Case cases[] = {
      {R"("exeLocation": "bin/Start", "extraArgs": "-a \"b c\"")", "run",
       R"( -a "b c" --rqId=4242 --rqTarget=run)"},
      // An empty or absent ExtraArgs leaves two spaces.
      {R"("exeLocation": "bin/Start", "extraArgs": "")", "run", R"(  --rqId=4242 --rqTarget=run)"},
      {R"("exeLocation": "bin/Start")", "run", R"(  --rqId=4242 --rqTarget=run)"},
      {R"("exeLocation": "bin/Start", "extraArgs": null)", "run",
       R"(  --rqId=4242 --rqTarget=run)"},
      {R"("exeLocation": "bin/Start", "useBaseFolderForSaves": true)", "run",
       R"(  --save="C:\Play\Title\Launcher\UserData" --rqId=4242 --rqTarget=run)"},
      // The process name goes in unquoted, spaces and all.
      {R"("exeLocation": "bin/Start", "extraArgs": "-x")", "Run Game",
       R"( -x --rqId=4242 --rqTarget=Run Game)"},
  };
  for (const Case& c : cases) {
    Launch launch;
    // The own process name becomes the rqTarget value as it stands.
    launch.system.processes.process_name = c.process_name;
    ManifestText manifest;
    manifest.boot = c.boot;
    launch.Install(manifest);
    launch.program.Main({});
    // Asserted so that started()[0] below is never read from an empty list.
    ASSERT_EQ(launch.system.processes.started().size(), 1u) << c.boot;
    EXPECT_EQ(launch.system.processes.started()[0].arguments,
              "--nwapp=\"" + std::string(kCache) + R"(\GameData")" + c.after_game_data)
        << c.boot;
  }
}

// The full log, not just the steps: the base folder, the root's full path and one FileExists. The
// missing-manifest message is printed instead of an error being raised.
TEST(ProgramTest, WithoutAManifestNothingElseHappens) {
  Launch launch;
  launch.program.Main({});
  const std::vector<std::string> expected = {
      "BaseFolder", Call("FullPath", R"(C:\Play\Title)"), Call("FileExists", kManifest),
      Call("WriteLine", std::string(Program::kManifestMissing))};
  EXPECT_EQ(launch.system.log.calls(), expected);
}

// Each of these conditions prints exactly one message and ends Main normally: no error, no start
// and no deletion after the WriteLine.
TEST(ProgramTest, EachMessageEndsTheRoadWithNothingMoreDone) {
  struct Case {
    const char* what;
    std::function<void(Launch&)> prepare;
    std::string_view message;
    std::vector<std::string> steps;
  };
  // The shared prefix of steps up to the cache folder's existence check.
  const std::vector<std::string> until_cache = {Call("FileExists", kManifest),
                                                Call("OpenForReading", kManifest),
                                                Call("FolderExists", kCache)};
  // The executable is checked only after the own process id and name have been read.
  std::vector<std::string> until_executable = until_cache;
  until_executable.insert(until_executable.end(),
                          {"OwnProcessId", "OwnProcessName", Call("FileExists", kExecutable)});
  // A folder at the manifest path fails FileExists just as an absent file does. A file at the
  // cache path fails FolderExists.
  const Case cases[] = {
      {"a folder where the manifest belongs",
       [](Launch& l) { l.system.tree.AddFolder(kManifest); },
       Program::kManifestMissing,
       {Call("FileExists", kManifest)}},
      {"no cache folder", [](Launch& l) { l.WriteManifest(ManifestText().Json()); },
       Program::kCacheNotReady, until_cache},
      {"a file where the cache folder belongs",
       [](Launch& l) {
         l.WriteManifest(ManifestText().Json());
         l.system.tree.AddFile(kCache);
       },
       Program::kCacheNotReady, until_cache},
      {"no executable, the cache to be cleared",
       [](Launch& l) {
         l.WriteManifest(ManifestText().Json());
         l.system.tree.AddFolder(kCache);
       },
       Program::kExecutableMissing, until_executable},
      {"no executable, the cache to be guarded",
       [](Launch& l) {
         ManifestText manifest;
         // The cache is kept here and a catalog exists, yet no catalog read appears in the
         // expected steps. The road stops at the executable check before the guard would read it.
         manifest.config += R"(, "autoClearCache": false)";
         l.WriteManifest(manifest.Json());
         l.system.tree.AddFolder(kCache);
         l.WriteCatalog();
       },
       Program::kExecutableMissing, until_executable},
  };
  for (const Case& c : cases) {
    Launch launch;
    c.prepare(launch);
    launch.program.Main({});
    // Exactly one console line, the message itself.
    EXPECT_EQ(launch.system.console.lines(), std::vector<std::string>{std::string(c.message)})
        << c.what;
    std::vector<std::string> steps = c.steps;
    // The message's WriteLine is the last step; nothing is started or deleted after it.
    steps.push_back(Call("WriteLine", std::string(c.message)));
    EXPECT_EQ(launch.Steps(), steps) << c.what;
  }
}

// The guard reads the catalog when autoClearCache is false or strictCacheIntegrity is true. The
// cache is cleared unless autoClearCache is false, and with both keys absent it is cleared and not
// guarded.
TEST(ProgramTest, TheGuardIsSetUpWhenTheCacheIsKeptOrStrict) {
  struct Case {
    const char* config;
    bool guarded;
    bool cleared;
  };
  const Case cases[] = {
      {"", false, true},
      {R"(, "autoClearCache": true, "strictCacheIntegrity": false)", false, true},
      {R"(, "autoClearCache": false)", true, false},
      {R"(, "autoClearCache": false, "strictCacheIntegrity": true)", true, false},
      {R"(, "autoClearCache": true, "strictCacheIntegrity": true)", true, true},
  };
  // The catalog path below the cache's GameData that the guard reads.
  const std::string catalog = std::string(kCache) + R"(\GameData\FileCatalog.qxfc)";
  for (const Case& c : cases) {
    Launch launch;
    ManifestText manifest;
    manifest.config += c.config;
    launch.Install(manifest);
    launch.WriteCatalog();
    launch.program.Main({});
    std::vector<std::string> expected = {Call("OpenForReading", kManifest)};
    // The catalog read falls between the manifest read and the start of the game.
    if (c.guarded) expected.push_back(Call("OpenForReading", catalog));
    // The start entry is taken from the log itself, since its arguments are checked elsewhere.
    expected.push_back(launch.system.log.CallsNamed({"StartProcess"}).at(0));
    if (c.cleared) expected.push_back(Call("DeleteFolderTree", kCache));
    EXPECT_EQ(launch.system.log.CallsNamed({"OpenForReading", "StartProcess", "DeleteFolderTree"}),
              expected)
        << c.config;
    // CacheCatalog is set exactly in the guarded cases.
    EXPECT_EQ(launch.program.CacheCatalog() != nullptr, c.guarded) << c.config;
    EXPECT_EQ(launch.system.tree.Exists(kCache), !c.cleared) << c.config;
  }
}

// When starting yields no process, the road skips the wait, keeps no process and clears the cache
// at once.
TEST(ProgramTest, AStartWithoutAProcessGoesOnAtOnce) {
  Launch launch;
  launch.Install();
  launch.system.processes.start_yields_process = false;
  launch.program.Main({});
  EXPECT_FALSE(launch.Called("Wait"));
  EXPECT_EQ(launch.program.GameProcess(), nullptr);
  EXPECT_FALSE(launch.system.tree.Exists(kCache));
}

// Each failure is raised as an Error after the cache folder exists, and the road stops there:
// nothing is deleted, nothing is printed and the cache stays.
TEST(ProgramTest, FailuresEndTheRoadBeforeTheCleanUp) {
  struct Case {
    const char* what;
    std::function<void(Launch&)> prepare;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"malformed manifest",
       [](Launch& l) {
         l.Install();
         // The manifest read is now plain text, not brotli data, so decompression fails.
         l.system.tree.AddFile(kManifest, "not brotli at all");
       },
       ErrorKind::kDecompression},
      {"manifest that is JSON null",
       [](Launch& l) {
         l.Install();
         // Valid brotli holding the JSON value null fails as an argument error, not a
         // decompression one.
         l.WriteManifest("null");
       },
       ErrorKind::kArgument},
      {"no temporary folder",
       [](Launch& l) {
         ManifestText manifest;
         // Without cacheFolderBase the road asks for the temporary folder, as base 0 does, and the
         // fake then has none to give.
         manifest.config = R"("cacheFolderPath": "Vendor/Cache")";
         l.Install(manifest);
         l.system.folders.temporary_folder.reset();
       },
       ErrorKind::kPlatform},
      {"no process name",
       [](Launch& l) {
         l.Install();
         l.system.processes.process_name.reset();
       },
       ErrorKind::kPlatform},
      {"catalog missing",
       [](Launch& l) {
         ManifestText manifest;
         // A strict guard needs the catalog even when the cache is to be cleared; none is written,
         // so the read fails with kFileNotFound.
         manifest.config += R"(, "autoClearCache": true, "strictCacheIntegrity": true)";
         l.Install(manifest);
       },
       ErrorKind::kFileNotFound},
      {"start fails",
       [](Launch& l) {
         l.Install();
         // The start's own error comes out of Main as is, and the cache it would have cleared is
         // left in place.
         l.system.processes.start_failure = Error(ErrorKind::kPlatform, "no valid executable");
       },
       ErrorKind::kPlatform},
  };
  for (const Case& c : cases) {
    Launch launch;
    c.prepare(launch);
    EXPECT_EQ(launch.MainError().kind(), c.kind) << c.what;
    EXPECT_FALSE(launch.Called("DeleteFolderTree")) << c.what;
    EXPECT_TRUE(launch.system.tree.Exists(kCache)) << c.what;
    EXPECT_TRUE(launch.system.console.lines().empty()) << c.what;
  }
}

// A null where a value is needed raises kArgument whose message names the JSON key in double
// quotes. The game is never started.
TEST(ProgramTest, AManifestWithoutANeededValueIsAClearError) {
  struct Case {
    const char* json;
    const char* key;
  };
  const Case cases[] = {
      {R"({"bootInfo": null, "config": {"cacheFolderPath": "C"}})", "bootInfo"},
      {R"({"bootInfo": {"exeLocation": "bin/Start"}, "config": null})", "config"},
      {R"({"bootInfo": {"exeLocation": null}, "config": {"cacheFolderPath": "C"}})", "exeLocation"},
      {R"({"bootInfo": {"exeLocation": "bin/Start"}, "config": {"cacheFolderPath": null}})",
       "cacheFolderPath"},
  };
  for (const Case& c : cases) {
    Launch launch;
    launch.WriteManifest(c.json);
    // "C" under the default temporary base is where the cache would resolve. With that folder and
    // the executable present, the error can only come from the null value.
    launch.system.tree.AddFolder(R"(C:\Users\Ann\AppData\Local\Temp\C)");
    launch.system.tree.AddFile(kExecutable);
    const Error error = launch.MainError();
    EXPECT_EQ(error.kind(), ErrorKind::kArgument) << c.json;
    EXPECT_NE(std::string(error.what()).find(std::string("\"") + c.key + "\""), std::string::npos)
        << error.what();
    EXPECT_FALSE(launch.Called("StartProcess")) << c.json;
  }
}

// The clean-up refuses any resolved cache folder that is a known folder or the temporary folder
// itself, uses "..", or is the drive root, the users folder, the game root, the launcher folder or
// the executable's folder. The road checks this before the game starts.
TEST(ProgramTest, ACacheFolderTheCleanUpWouldRefuseNeverStartsTheGame) {
  struct Case {
    const char* config;
    const char* cache;  // the folder the road resolves
    bool accepted;
  };
  // The "Vendor/../../Local/Vendor" case is refused even though it would resolve below
  // LocalAppData, while a "." segment is accepted. Paths outside the protected folders, on another
  // drive or in the game root's own Cache, are accepted.
  const Case cases[] = {
      {R"("cacheFolderBase": 2, "cacheFolderPath": "")", R"(C:\Users\Ann\AppData\Local)", false},
      {R"("cacheFolderBase": 0, "cacheFolderPath": "")", R"(C:\Users\Ann\AppData\Local\Temp\)",
       false},
      {R"("cacheFolderBase": 1, "cacheFolderPath": "../../..")",
       R"(C:\Users\Ann\AppData\Roaming\..\..\..)", false},
      {R"("cacheFolderBase": 1, "cacheFolderPath": "Vendor/../../Local/Vendor")",
       R"(C:\Users\Ann\AppData\Roaming\Vendor\..\..\Local\Vendor)", false},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "C:/")", R"(C:\)", false},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "C:/Users")", R"(C:\Users)", false},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "C:/Play/Title")", R"(C:\Play\Title)", false},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "C:/Play/Title/Launcher")",
       R"(C:\Play\Title\Launcher)", false},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "C:/Play/Title/bin")", R"(C:\Play\Title\bin)",
       false},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "C:/Users/Ann/Documents")",
       R"(C:\Users\Ann\Documents)", false},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "D:/Cache")", R"(D:\Cache)", true},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "C:/Play/Title/Cache")",
       R"(C:\Play\Title\Cache)", true},
      {R"("cacheFolderBase": 1, "cacheFolderPath": "Vendor/./Cache")",
       R"(C:\Users\Ann\AppData\Roaming\Vendor\.\Cache)", true},
  };
  for (const Case& c : cases) {
    Launch launch;
    // Every known folder exists in the tree, so a refusal cannot come from a base folder being
    // absent.
    for (const auto& [known, path] : launch.system.folders.known_folders)
      launch.system.tree.AddFolder(path);
    ManifestText manifest;
    manifest.config = c.config;
    // The cache file goes at the resolved folder, so the cache check passes and whether the folder
    // tree was deleted can be seen afterwards.
    launch.Install(manifest, c.cache);
    if (c.accepted) {
      launch.program.Main({});
    } else {
      // A refusal is raised as kInvalidOperation, with no start, no deletion and no console line.
      EXPECT_EQ(launch.MainError().kind(), ErrorKind::kInvalidOperation) << c.config;
      EXPECT_FALSE(launch.Called("StartProcess")) << c.config;
      EXPECT_FALSE(launch.Called("DeleteFolderTree")) << c.config;
      EXPECT_TRUE(launch.system.console.lines().empty()) << c.config;
    }
    EXPECT_EQ(launch.Called("StartProcess"), c.accepted) << c.config;
    // Accepted folders are cleared after the run; refused ones keep their file.
    EXPECT_EQ(launch.system.tree.Exists(std::string(c.cache) + R"(\GameData\www\a.js)"),
              !c.accepted)
        << c.config;
  }
}

// A cache that is kept is not put through the clean-up's check. LocalAppData itself, which the
// previous test refuses, is used here and the game starts.
TEST(ProgramTest, AKeptCacheIsNotChecked) {
  Launch launch;
  ManifestText manifest;
  manifest.config = R"("cacheFolderBase": 2, "cacheFolderPath": "", "autoClearCache": false)";
  launch.Install(manifest, R"(C:\Users\Ann\AppData\Local)");
  // The catalog is written so the guard that a kept cache sets up can read it.
  launch.system.tree.AddFile(R"(C:\Users\Ann\AppData\Local\GameData\FileCatalog.qxfc)",
                             BrotliCompress(R"({"catalog": []})"));
  launch.program.Main({});
  EXPECT_TRUE(launch.Called("StartProcess"));
  EXPECT_FALSE(launch.Called("OpenFolderAt"));
  EXPECT_TRUE(launch.system.tree.Exists(R"(C:\Users\Ann\AppData\Local\GameData\www\a.js)"));
}

// With RoamingAppData unavailable, the relative path is not resolved against the current folder;
// the road refuses it with kInvalidOperation.
TEST(ProgramTest, ARelativeCachePathWithoutABaseFolderIsRefused) {
  Launch launch;
  launch.system.folders.known_folders.erase(KnownFolder::kRoamingAppData);
  // The current folder is set and the cache is installed where joining "Cache" to it would land,
  // so only the refusal can stop the run.
  launch.system.tree.current_folder = R"(C:\Play\Title\Launcher)";
  ManifestText manifest;
  manifest.config = R"("cacheFolderBase": 1, "cacheFolderPath": "Cache")";
  launch.Install(manifest, R"(C:\Play\Title\Launcher\Cache)");
  EXPECT_EQ(launch.MainError().kind(), ErrorKind::kInvalidOperation);
  EXPECT_FALSE(launch.Called("StartProcess"));
  EXPECT_TRUE(launch.system.tree.Exists(R"(C:\Play\Title\Launcher\Cache\GameData\www\a.js)"));
}

TEST(ProgramTest, ANulInTheCachePathIsAnArgumentError) {
  Launch launch;
  ManifestText manifest;
  // The JSON escape puts a NUL character in the cache path, which the road rejects as an argument
  // error before any start.
  manifest.config = std::string(R"("cacheFolderBase": 0, "cacheFolderPath": "\u0000")");
  launch.Install(manifest, R"(C:\Users\Ann\AppData\Local\Temp)");
  EXPECT_EQ(launch.MainError().kind(), ErrorKind::kArgument);
  EXPECT_FALSE(launch.Called("StartProcess"));
  EXPECT_TRUE(launch.system.tree.Exists(R"(C:\Users\Ann\AppData\Local\Temp\GameData\www\a.js)"));
}

// --- A packaged launcher: the cache and save folders are the application's own. ---

constexpr char kLocalCache[] =
    R"(C:\Users\Ann\AppData\Local\Packages\Vendor.Title_8wekyb3d8bbwe\LocalCache)";
// The two folders the package identity reports: the local cache folder is used as the cache, and
// the local folder holds the save data.
constexpr char kLocal[] =
    R"(C:\Users\Ann\AppData\Local\Packages\Vendor.Title_8wekyb3d8bbwe\LocalState)";

// A launcher whose process has a package identity, with both package folders available from the
// fake.
struct PackagedLaunch : Launch {
  PackagedLaunch() {
    system.package_identity.PlayPackaged(u"Vendor.Title_1.0.0.0_x64__8wekyb3d8bbwe");
    system.package_identity.local_cache_folder = kLocalCache;
    system.package_identity.local_folder = kLocal;
  }
};

// A packaged run takes the cache as the local cache folder exactly as returned. cacheFolderBase
// and cacheFolderPath are not read, even when null, and a path given with '/' is neither joined
// nor rewritten.
TEST(ProgramTest, PackagedTheCacheIsTheLocalCacheFolderUnchanged) {
  struct Case {
    const char* config;
    const char* local_cache;
    bool cleared;
  };
  const char* const with_slashes =
      "C:/Users/Ann/AppData/Local/Packages/Vendor.Title_8wekyb3d8bbwe/LocalCache";
  const Case cases[] = {
      {R"("cacheFolderBase": 2, "cacheFolderPath": "Vendor/Cache")", kLocalCache, true},
      {R"("cacheFolderBase": 0, "cacheFolderPath": "D:/Cache")", kLocalCache, true},
      // Paths the desktop rules would refuse to clear are not even read.
      {R"("cacheFolderBase": 1, "cacheFolderPath": "../..")", kLocalCache, true},
      {R"("cacheFolderPath": null)", kLocalCache, true},
      {R"("cacheFolderBase": 2, "cacheFolderPath": "Vendor/Cache")", with_slashes, true},
      {R"("cacheFolderPath": "Vendor/Cache", "autoClearCache": false)", kLocalCache, false},
  };
  for (const Case& c : cases) {
    PackagedLaunch launch;
    launch.system.package_identity.local_cache_folder = c.local_cache;
    ManifestText manifest;
    manifest.config = c.config;
    // The files go at the backslash form, yet the slashed case still finds and clears them.
    launch.Install(manifest, kLocalCache);
    launch.system.tree.AddFile(std::string(kLocalCache) + R"(\GameData\FileCatalog.qxfc)",
                               BrotliCompress(R"({"catalog": []})"));
    // The run is complete, and the log can now be read up to the cache check.
    launch.program.Main({});

    // Up to the cache folder's test, no desktop rule is consulted (the
    // clean-up's check reads the known folders later, to protect them).
    std::vector<std::string> until_cache_test;
    // Collects calls up to the local cache's FolderExists. StartProcess bounds the scan if that
    // check never shows up, and the back() check below then fails.
    for (const std::string& call : launch.system.log.calls()) {
      if (call.starts_with("StartProcess")) break;
      until_cache_test.push_back(call);
      if (call == Call("FolderExists", c.local_cache)) break;
    }
    for (const std::string& call : until_cache_test) {
      EXPECT_FALSE(call.starts_with("KnownFolderPath") || call.starts_with("TemporaryFolder"))
          << c.config << ": " << call;
    }
    ASSERT_FALSE(until_cache_test.empty());
    EXPECT_EQ(until_cache_test.back(), Call("FolderExists", c.local_cache)) << c.config;
    ASSERT_EQ(launch.system.processes.started().size(), 1u) << c.config;
    EXPECT_TRUE(launch.system.processes.started()[0].arguments.starts_with(
        "--nwapp=\"" + std::string(c.local_cache) + R"(\GameData" --fast)"))
        << launch.system.processes.started()[0].arguments;
    // A guard reads the catalog from the local cache folder's GameData.
    EXPECT_EQ(launch.program.CacheCatalog() != nullptr, !c.cleared) << c.config;
    EXPECT_EQ(launch.system.tree.Exists(kLocalCache), !c.cleared) << c.config;
    EXPECT_EQ(launch.Called("DeleteFolderTree"), c.cleared) << c.config;
  }
}

TEST(ProgramTest, PackagedTheSaveFolderIsBelowTheLocalFolder) {
  struct Case {
    bool packaged;
    bool saves;
    const char* save_switch;
    std::size_t asks;
  };
  // Kept in a named string so that the c_str() pointer stored in the cases stays valid through the
  // loop.
  const std::string packaged_save = std::string(R"( --save=")") + kLocal + R"(\UserData")";
  // A packaged run saves below the local folder's UserData, and an unpackaged run below the
  // launcher folder's UserData. Without useBaseFolderForSaves no --save switch is added.
  const Case cases[] = {
      {true, true, packaged_save.c_str(), 2},
      {true, false, "", 1},
      {false, true, R"( --save="C:\Play\Title\Launcher\UserData")", 2},
  };
  for (const Case& c : cases) {
    PackagedLaunch launch;
    std::string cache = kLocalCache;
    if (!c.packaged) {
      // Windows 7 has no package identity, whatever the process would say.
      launch.system.package_identity.windows_version = {6, 1};
      cache = kCache;
    }
    ManifestText manifest;
    manifest.boot += c.saves ? R"(, "useBaseFolderForSaves": true)" : "";
    launch.Install(manifest, cache);
    launch.program.Main({});
    ASSERT_EQ(launch.system.processes.started().size(), 1u);
    EXPECT_EQ(launch.system.processes.started()[0].arguments,
              "--nwapp=\"" + cache + R"(\GameData" --fast)" + c.save_switch +
                  " --rqId=4242 --rqTarget=run");
    // Each ask of the packaged test reads the version anew.
    EXPECT_EQ(launch.system.log.CallsNamed({"SystemVersion"}).size(), c.asks);
    // The local cache folder is only asked for when packaged, and the local folder only when a
    // packaged run also saves.
    EXPECT_EQ(launch.Called("LocalCacheFolderPath"), c.packaged);
    EXPECT_EQ(launch.Called("LocalFolderPath"), c.packaged && c.saves);
  }
}

// A packaged run whose local cache folder is absent from the tree prints kCacheNotReady right
// after that folder's check. The process id, name and executable are never looked at.
TEST(ProgramTest, PackagedWithoutALocalCacheFolderTheCacheIsNotReady) {
  PackagedLaunch launch;
  launch.WriteManifest(ManifestText().Json());
  launch.system.tree.AddFile(kExecutable);
  launch.program.Main({});
  const std::vector<std::string> expected = {
      Call("FileExists", kManifest), Call("OpenForReading", kManifest),
      Call("FolderExists", kLocalCache), Call("WriteLine", std::string(Program::kCacheNotReady))};
  EXPECT_EQ(launch.Steps(), expected);
}

// When the package API cannot give a folder, or its function cannot be found, Main raises an error
// before any start or deletion, with nothing printed.
TEST(ProgramTest, PackagedFoldersThatCannotBeHadEndTheRunBeforeTheStart) {
  struct Case {
    const char* what;
    std::function<void(PackagedLaunch&)> prepare;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"no local cache folder",
       [](PackagedLaunch& l) { l.system.package_identity.local_cache_folder.reset(); },
       ErrorKind::kPlatform},
      {"no local folder", [](PackagedLaunch& l) { l.system.package_identity.local_folder.reset(); },
       ErrorKind::kPlatform},
      {"no package function",
       [](PackagedLaunch& l) { l.system.package_identity.package_function_exported = false; },
       ErrorKind::kEntryPointNotFound},
  };
  for (const Case& c : cases) {
    PackagedLaunch launch;
    ManifestText manifest;
    // Saves are on so that the local folder is actually asked for, which the "no local folder"
    // case needs.
    manifest.boot += R"(, "useBaseFolderForSaves": true)";
    launch.Install(manifest, kLocalCache);
    // Run after Install, so only the package identity is changed and the files stay as installed.
    c.prepare(launch);
    const Error error = launch.MainError();
    EXPECT_EQ(error.kind(), c.kind) << c.what;
    EXPECT_FALSE(launch.Called("StartProcess")) << c.what;
    EXPECT_FALSE(launch.Called("DeleteFolderTree")) << c.what;
    EXPECT_TRUE(launch.system.console.lines().empty()) << c.what;
  }
}

}  // namespace
}  // namespace launcher
