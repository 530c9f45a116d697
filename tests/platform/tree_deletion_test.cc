// The deletion rule, walked over the fake platform's in-memory tree.

#include "platform/tree_deletion.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
#include "platform/fake/fake_platform.h"

namespace platform {
namespace {

using fake::FakePlatform;

class TreeDeletionTest : public ::testing::Test {
 protected:
  TreeDeletionTest() {
    files_.AddFile(R"(C:\Cache\GameData\a.js)", "a");
    files_.AddFile(R"(C:\Cache\GameData\www\b.js)", "b");
    files_.AddFolder(R"(C:\Cache\Empty)");
    files_.AddFile(R"(C:\Cache\top.txt)", "t");
    files_.AddFile(R"(C:\Elsewhere\keep.txt)", "k");
  }

  // The error DeleteFolderTree raises; fails the test when it raises none.
  Error DeletionError(const std::string& path) {
    try {
      files_.DeleteFolderTree(path, {});
    } catch (const Error& error) {
      return error;
    }
    ADD_FAILURE() << "no error raised";
    return Error(ErrorKind::kPlatform, "none");
  }

  FakePlatform files_;
};

TEST_F(TreeDeletionTest, RemovesTheWholeTreeAndNothingBeside) {
  files_.DeleteFolderTree(R"(C:\Cache\)", {});
  EXPECT_FALSE(files_.Exists(R"(C:\Cache)"));
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\GameData\www\b.js)"));
  EXPECT_TRUE(files_.Exists(R"(C:\Elsewhere\keep.txt)"));
  EXPECT_TRUE(files_.Exists(R"(C:\)"));
}

TEST_F(TreeDeletionTest, LinksAreRemovedWithoutBeingEntered) {
  // What a link shows stands for the content of its target, which stays.
  files_.AddLink(R"(C:\Cache\GameData\linked)");
  files_.AddFile(R"(C:\Cache\GameData\linked\target-content.txt)");
  files_.AddLink(R"(C:\LinkedCache)");
  files_.AddFile(R"(C:\LinkedCache\target-content.txt)");

  files_.DeleteFolderTree(R"(C:\Cache)", {});
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\GameData\linked)"));
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\GameData\linked\target-content.txt)"));
  // A cache folder that is itself a link loses only the link.
  files_.DeleteFolderTree(R"(C:\LinkedCache)", {});
  EXPECT_FALSE(files_.Exists(R"(C:\LinkedCache)"));
  EXPECT_TRUE(files_.Exists(R"(C:\LinkedCache\target-content.txt)"));
}

TEST_F(TreeDeletionTest, TheWalkGoesOnPastFailuresAndRaisesTheFirst) {
  files_.MakeUndeletable(R"(C:\Cache\GameData\a.js)");
  files_.MakeUndeletable(R"(C:\Cache\top.txt)");
  const Error error = DeletionError(R"(C:\Cache)");
  EXPECT_EQ(error.kind(), ErrorKind::kAccessDenied);
  EXPECT_NE(std::string(error.what()).find("a.js"), std::string::npos) << error.what();
  // Everything else went.
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\GameData\www)"));
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\Empty)"));
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\GameData\a.js)"));
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\top.txt)"));
}

TEST_F(TreeDeletionTest, VanishedItemsAndFoldersStillReportedBusyAreNoFailure) {
  files_.MakeVanishing(R"(C:\Cache\GameData\a.js)");
  files_.MakeVanishing(R"(C:\Cache\Empty)");
  files_.MakeLingering(R"(C:\Cache\GameData)");
  files_.MakeLingering(R"(C:\Cache)");
  EXPECT_NO_THROW(files_.DeleteFolderTree(R"(C:\Cache)", {}));
  EXPECT_FALSE(files_.Exists(R"(C:\Cache)"));
}

TEST_F(TreeDeletionTest, AFolderThatIsNotThereIsAFailure) {
  EXPECT_EQ(DeletionError(R"(C:\NoCache)").kind(), ErrorKind::kPathNotFound);
  EXPECT_EQ(DeletionError(R"(C:\Cache\top.txt)").kind(), ErrorKind::kPathNotFound);
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\top.txt)"));
}

}  // namespace
}  // namespace platform
