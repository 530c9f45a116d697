#include "launcher/cache_clearing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/error.h"

namespace launcher {
namespace {

using platform::PathStyle;

// The folders a Windows launcher at C:\Play\Title\Launcher protects.
const std::vector<std::string> kProtected = {R"(C:\Users\Ann\AppData\Roaming)",
                                             R"(C:\Users\Ann\AppData\Local)",
                                             R"(C:\ProgramData)",
                                             R"(C:\Users\Ann)",
                                             R"(C:\Users\Ann\AppData\Local\Temp\)",
                                             R"(C:\Play\Title)",
                                             R"(C:\Play\Title\Launcher)",
                                             ""};

bool Refused(PathStyle style, const CacheDeletionCheck& check) {
  try {
    RefuseUnsafeCacheDeletion(style, check);
    return false;
  } catch (const platform::Error& error) {
    EXPECT_EQ(error.kind(), platform::ErrorKind::kInvalidOperation);
    EXPECT_NE(std::string(error.what()).find(check.cache_folder), std::string::npos);
    return true;
  }
}

TEST(CacheClearingTest, RefusesEveryFolderThatIsNotTheCachesOwn) {
  struct Case {
    const char* cache;
    std::optional<std::string> base;
    bool refused;
  };
  const Case cases[] = {
      // Desktop, relative CacheFolderPath.
      {R"(C:\Users\Ann\AppData\Local\Vendor\Cache)", R"(C:\Users\Ann\AppData\Local)", false},
      {R"(C:\Users\Ann\AppData\Local\Temp\Vendor\Cache)", R"(C:\Users\Ann\AppData\Local\Temp\)",
       false},
      {R"(C:\Users\Ann\AppData\Local)", R"(C:\Users\Ann\AppData\Local)", true},
      {R"(C:\Users\Ann\AppData\Local\Temp\)", R"(C:\Users\Ann\AppData\Local\Temp\)", true},
      {R"(C:\Users\Ann\AppData\Local\Other)", R"(C:\Users\Ann\AppData\Roaming)", true},
      {R"(C:\Work\Cache)", "", true},
      // Rooted CacheFolderPath: only the protected folders count.
      {R"(D:\Cache)", std::nullopt, false},
      {R"(C:\Play\Title\Cache)", std::nullopt, false},
      {R"(C:\)", std::nullopt, true},
      {R"(\\server\share\)", std::nullopt, true},
      {R"(C:\Users)", std::nullopt, true},
      {R"(c:\users\ann)", std::nullopt, true},
      {R"(C:\Play\Title)", std::nullopt, true},
      {R"(C:\Play\Title\Launcher\)", std::nullopt, true},
      {R"(C:\ProgramData)", std::nullopt, true},
      {"", std::nullopt, true},
      // A packaged launcher's own local cache folder.
      {R"(C:\Users\Ann\AppData\Local\Packages\Title_abc\LocalCache)", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const CacheDeletionCheck check{c.cache, kProtected, c.base};
    EXPECT_EQ(Refused(PathStyle::kWindows, check), c.refused) << c.cache;
  }
}

TEST(CacheClearingTest, PosixPathsFollowTheSameRules) {
  const std::vector<std::string> protect = {"/home/ann/.config", "/home/ann", "/tmp/"};
  EXPECT_FALSE(Refused(PathStyle::kPosix, {"/tmp/Vendor/Cache", protect, "/tmp/"}));
  EXPECT_TRUE(Refused(PathStyle::kPosix, {"/tmp", protect, "/tmp/"}));
  EXPECT_TRUE(Refused(PathStyle::kPosix, {"/", protect, std::nullopt}));
  EXPECT_TRUE(Refused(PathStyle::kPosix, {"/home", protect, std::nullopt}));
  EXPECT_FALSE(Refused(PathStyle::kPosix, {"/home/Ann", protect, std::nullopt}));
}

}  // namespace
}  // namespace launcher
