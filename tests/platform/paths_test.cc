/*
 * Checks the path functions of platform/paths.h on fixed strings under both path styles. It covers
 * joining, appending a changed item to a folder, cutting to a parent, measuring roots, replacing
 * slashes, taking file and process names, and collapsing dots. The same kind of input is often run
 * under both styles to show that only the Windows style treats backslashes and drive letters as
 * special.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

constexpr PathStyle kWin = PathStyle::kWindows;
constexpr PathStyle kPosix = PathStyle::kPosix;

TEST(JoinPathTest, FollowsTheJoinRule) {
  struct Case {
    PathStyle style;
    const char* first;
    const char* second;
    const char* joined;
  };
  // A rooted second part (a leading separator, or a drive letter, even a drive-relative one like
  // d:Cache) replaces the first. Otherwise one separator is added only when the first part does
  // not already end in one, and .. or doubled separators pass through untouched.
  const Case cases[] = {
      {kWin, R"(C:\Play\Title)", "GameConfig.qxcf", R"(C:\Play\Title\GameConfig.qxcf)"},
      {kWin, R"(C:\)", "GameConfig.qxcf", R"(C:\GameConfig.qxcf)"},
      {kWin, R"(C:\Temp\)", R"(Vendor\Cache)", R"(C:\Temp\Vendor\Cache)"},
      {kWin, R"(C:\Temp)", R"(\Cache)", R"(\Cache)"},
      {kWin, R"(C:\Temp)", "/Cache", "/Cache"},
      {kWin, R"(C:\Temp)", R"(D:\Cache)", R"(D:\Cache)"},
      {kWin, R"(C:\Temp)", "d:Cache", "d:Cache"},
      {kWin, R"(C:\Temp/)", "Cache", R"(C:\Temp/Cache)"},
      {kWin, "", "Cache", "Cache"},
      {kWin, R"(C:\Temp)", "", R"(C:\Temp)"},
      {kWin, R"(C:\a)", R"(..\.\b\\c)", R"(C:\a\..\.\b\\c)"},
      {kWin, R"(C:\a)", "1:x", R"(C:\a\1:x)"},
      {kPosix, "/opt/game", "GameConfig.qxcf", "/opt/game/GameConfig.qxcf"},
      {kPosix, "/opt/game", "/cache", "/cache"},
      {kPosix, "/opt/game", R"(C:\x)", R"(/opt/game/C:\x)"},
      {kPosix, "/tmp/", "Cache", "/tmp/Cache"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.style, c.first, c.second), c.joined) << c.first << " + " << c.second;
  }
}

TEST(ChangedItemPathTest, OneSeparatorAfterTheFolderAsGiven) {
  // Unlike a join, nothing in the relative path discards the folder.
  EXPECT_EQ(ChangedItemPath(kWin, R"(C:\Cache)", R"(sub\c.png)"), R"(C:\Cache\sub\c.png)");
  EXPECT_EQ(ChangedItemPath(kWin, R"(C:\Cache\)", "a.js"), R"(C:\Cache\a.js)");
  EXPECT_EQ(ChangedItemPath(kWin, "C:/Cache/", "a.js"), "C:/Cache/a.js");
  EXPECT_EQ(ChangedItemPath(kWin, R"(C:\Cache)", "d:x"), R"(C:\Cache\d:x)");
  EXPECT_EQ(ChangedItemPath(kPosix, "/cache", "sub/c.png"), "/cache/sub/c.png");
  // Under the posix style a backslash is an ordinary character, so the folder does not end in a
  // separator and a slash is added after it.
  EXPECT_EQ(ChangedItemPath(kPosix, R"(/cache\)", "a.js"), R"(/cache\/a.js)");
}

TEST(ParentFolderTest, CutsTheLastSegmentButNeverTheRoot) {
  struct Case {
    PathStyle style;
    const char* path;
    std::optional<std::string> parent;
  };
  const Case cases[] = {
      {kWin, R"(C:\Play\Title\Launcher)", R"(C:\Play\Title)"},
      {kWin, R"(C:\Launcher)", R"(C:\)"},
      {kWin, R"(C:\Play\\\Title)", R"(C:\Play)"},
      {kWin, R"(C:\Play\Title\)", R"(C:\Play\Title)"},
      {kWin, "C:/Play/Title", "C:/Play"},
      {kWin, R"(\\server\share\Launcher)", R"(\\server\share\)"},
      {kWin, R"(\\?\C:\Launcher)", R"(\\?\C:\)"},
      {kWin, R"(\\?\UNC\server\share\x\y)", R"(\\?\UNC\server\share\x)"},
      {kWin, R"(C:\)", std::nullopt},
      {kWin, "C:", std::nullopt},
      {kWin, R"(\\server\share)", std::nullopt},
      {kWin, R"(\\server\share\)", std::nullopt},
      {kWin, "", std::nullopt},
      {kPosix, "/opt/game/Launcher", "/opt/game"},
      {kPosix, "/Launcher", "/"},
      {kPosix, "/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParentFolder(c.style, c.path), c.parent) << c.path;
}

TEST(PathRulesTest, RootsAndRootedPaths) {
  EXPECT_EQ(RootLength(kWin, R"(C:\x)"), 3u);
  EXPECT_EQ(RootLength(kWin, "C:x"), 2u);
  EXPECT_EQ(RootLength(kWin, R"(\x)"), 1u);
  // 15 is 2 + 6 + 1 + 5 + 1: the two leading backslashes, server, a backslash, share and the
  // separator after it.
  EXPECT_EQ(RootLength(kWin, R"(\\server\share\x)"), 15u);
  EXPECT_EQ(RootLength(kWin, R"(x\y)"), 0u);
  EXPECT_EQ(RootLength(kPosix, "/x"), 1u);
  // A backslash is no root under posix, so the length there is 0.
  EXPECT_EQ(RootLength(kPosix, R"(\x)"), 0u);

  EXPECT_TRUE(IsRooted(kWin, R"(D:\Cache)"));
  EXPECT_TRUE(IsRooted(kWin, "z:"));
  EXPECT_TRUE(IsRooted(kWin, "/x"));
  EXPECT_FALSE(IsRooted(kWin, R"(Vendor\Cache)"));
  // A drive needs a letter, so 1:x is relative, which is why the join case appends it.
  EXPECT_FALSE(IsRooted(kWin, "1:x"));
  EXPECT_FALSE(IsRooted(kPosix, R"(\x)"));

  EXPECT_TRUE(IsRootPath(kWin, R"(C:\)"));
  EXPECT_TRUE(IsRootPath(kWin, "C:/"));
  EXPECT_TRUE(IsRootPath(kWin, R"(\\server\share)"));
  EXPECT_FALSE(IsRootPath(kWin, R"(C:\x)"));
  EXPECT_TRUE(IsRootPath(kPosix, "/"));
  // Several leading slashes still make only a root under posix, as CollapseDots also shows by
  // turning //a into /a.
  EXPECT_TRUE(IsRootPath(kPosix, "//"));
  EXPECT_FALSE(IsRootPath(kPosix, "/tmp"));
}

TEST(PathRulesTest, SlashesAndNames) {
  EXPECT_EQ(ReplaceSlashes(kWin, "bin/Start"), R"(bin\Start)");
  EXPECT_EQ(ReplaceSlashes(kWin, "D:/Cache/"), R"(D:\Cache\)");
  // The posix style leaves backslashes in place, since they are not separators there.
  EXPECT_EQ(ReplaceSlashes(kPosix, R"(bin/a\b)"), R"(bin/a\b)");

  EXPECT_EQ(FileNameOf(kWin, R"(C:\a/b\c.txt)"), "c.txt");
  EXPECT_EQ(FileNameOf(kWin, "c.txt"), "c.txt");
  // Under posix only the slash splits, so b\c is a single name.
  EXPECT_EQ(FileNameOf(kPosix, R"(/a/b\c)"), R"(b\c)");

  struct Case {
    PathStyle style;
    const char* image;
    const char* name;
  };
  // Only a final .exe is dropped, in any letter case and only once: run.exe.exe keeps run.exe, and
  // run.com keeps its extension. The posix style drops .EXE as well.
  const Case cases[] = {
      {kWin, R"(C:\Play\Title\Launcher\Run Game.exe)", "Run Game"},
      {kWin, R"(C:\Launcher\LAUNCH.EXE)", "LAUNCH"},
      {kWin, R"(C:\Launcher\run.Exe)", "run"},
      {kWin, R"(C:\Launcher\run.exe.exe)", "run.exe"},
      {kWin, R"(C:\Launcher\run.com)", "run.com"},
      {kPosix, "/opt/game/Launcher/Launcher", "Launcher"},
      {kPosix, "/opt/game/Launcher/Launcher.EXE", "Launcher"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessNameOf(c.style, c.image), c.name) << c.image;
}

TEST(PathRulesTest, CollapseDots) {
  EXPECT_EQ(CollapseDots(kWin, R"(C:\a\.\b\..\\c\)"), R"(C:\a\c\)");
  // .. at the root stays at the root instead of climbing past it. In the first case the doubled
  // separator collapses to one, while the trailing one stays.
  EXPECT_EQ(CollapseDots(kWin, R"(C:\..\..\x)"), R"(C:\x)");
  EXPECT_EQ(CollapseDots(kWin, R"(C:\a\..)"), R"(C:\)");
  EXPECT_EQ(CollapseDots(kPosix, "//a/./b/../"), "/a/");
  EXPECT_EQ(CollapseDots(kPosix, "/.."), "/");
}

}  // namespace
}  // namespace platform
