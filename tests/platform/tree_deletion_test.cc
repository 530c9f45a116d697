// The deletion rule, walked over the in-memory tree.

#include "platform/tree_deletion.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/fake/call_log.h"
#include "platform/fake/file_tree.h"
#include "platform/fake/folder_identity.h"
#include "platform/fake/tree_deletion.h"

namespace platform {
namespace {

using fake::CallLog;
using fake::FakeFileTree;
using fake::FakeFolderIdentities;
using fake::FakeFolderTrees;

// The fake tree has C:\Cache with GameData (a.js, and www\b.js), an empty folder and top.txt, plus
// C:\Elsewhere\keep.txt outside it, which shows whether a deletion strays beyond its tree.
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
  errors::Error DeletionError(const std::string& path) {
    try {
      trees_.DeleteFolderTree(path, {});
    } catch (const errors::Error& error) {
      return error;
    }
    // After a failure is recorded, a placeholder error is returned so that the calling test can go
    // on reading its kind.
    ADD_FAILURE() << "no error raised";
    return errors::Error(errors::ErrorKind::kPlatform, "none");
  }

  // These members are initialised in the order they are declared, so log_ and files_ exist before
  // the two fakes take references to them; both fakes share the same tree and the same log.
  CallLog log_;
  FakeFileTree files_;
  FakeFolderIdentities identities_{files_, log_};
  FakeFolderTrees trees_{files_, log_};
};

TEST_F(TreeDeletionTest, RemovesTheWholeTreeAndNothingBeside) {
  // A trailing separator is accepted; the drive root above the deleted tree stays.
  trees_.DeleteFolderTree(R"(C:\Cache\)", {});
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

  trees_.DeleteFolderTree(R"(C:\Cache)", {});
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\GameData\linked)"));
  // In the fake, content recorded under the link path outlives the link itself, and that is how
  // the test sees that the link's target was never entered.
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\GameData\linked\target-content.txt)"));
  // A cache folder that is itself a link loses only the link.
  trees_.DeleteFolderTree(R"(C:\LinkedCache)", {});
  EXPECT_FALSE(files_.Exists(R"(C:\LinkedCache)"));
  EXPECT_TRUE(files_.Exists(R"(C:\LinkedCache\target-content.txt)"));
}

TEST_F(TreeDeletionTest, TheWalkGoesOnPastFailuresAndRaisesTheFirst) {
  files_.MakeUndeletable(R"(C:\Cache\GameData\a.js)");
  files_.MakeUndeletable(R"(C:\Cache\top.txt)");
  // Both failures are hit, but the error names only a.js; top.txt does not show up in the message.
  const errors::Error error = DeletionError(R"(C:\Cache)");
  EXPECT_EQ(error.kind(), errors::ErrorKind::kAccessDenied);
  EXPECT_NE(std::string(error.what()).find("a.js"), std::string::npos) << error.what();
  // Everything else went.
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\GameData\www)"));
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\Empty)"));
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\GameData\a.js)"));
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\top.txt)"));
}

TEST_F(TreeDeletionTest, VanishedItemsAndFoldersStillReportedBusyAreNoFailure) {
  // Items marked vanishing are gone before the walk reaches them, and lingering folders are still
  // reported after they are removed; neither case may produce a failure.
  files_.MakeVanishing(R"(C:\Cache\GameData\a.js)");
  files_.MakeVanishing(R"(C:\Cache\Empty)");
  files_.MakeLingering(R"(C:\Cache\GameData)");
  files_.MakeLingering(R"(C:\Cache)");
  EXPECT_NO_THROW(trees_.DeleteFolderTree(R"(C:\Cache)", {}));
  EXPECT_FALSE(files_.Exists(R"(C:\Cache)"));
}

TEST_F(TreeDeletionTest, TheCheckSeesTheTopFolderBeforeAnythingGoes) {
  // CacheLink leads to C:\Cache. The three cases refuse through the real path, refuse through the
  // link, and then accept, which actually deletes.
  files_.AddLink(R"(C:\CacheLink)", R"(C:\Cache)");
  struct Case {
    const char* path;
    bool refuse;
  };
  for (const Case& c :
       {Case{R"(C:\Cache)", true}, Case{R"(C:\CacheLink)", true}, Case{R"(C:\Cache)", false}}) {
    std::optional<FolderIdentity> checked;
    // The check records the identity it was shown, and it throws only in the refusing cases.
    const auto check = [&](OpenFolder& folder) {
      checked = folder.Identity();
      if (c.refuse) throw errors::Error(errors::ErrorKind::kInvalidOperation, "refused");
    };
    // C:\Cache is opened again each time, before any deletion, so that its identity is on hand to
    // compare with what the check saw.
    const std::unique_ptr<OpenFolder> cache = identities_.OpenFolderAt(R"(C:\Cache)");
    ASSERT_NE(cache, nullptr);
    const FolderIdentity identity = cache->Identity();
    if (c.refuse) {
      EXPECT_THROW(trees_.DeleteFolderTree(c.path, check), errors::Error) << c.path;
      EXPECT_TRUE(files_.Exists(R"(C:\Cache\GameData\www\b.js)")) << c.path;
      // A refusal leaves everything in place, including the link itself when the link was the path
      // given.
      EXPECT_TRUE(files_.Exists(c.path)) << c.path;
    } else {
      trees_.DeleteFolderTree(c.path, check);
      EXPECT_FALSE(files_.Exists(R"(C:\Cache)"));
    }
    // A link's check sees the folder it leads to.
    EXPECT_EQ(checked, identity) << c.path;
  }
}

TEST_F(TreeDeletionTest, AFolderSwappedForALinkIsRemovedAsALink) {
  files_.AddFile(R"(C:\Victim\keep.txt)", "k");
  // The fake replaces www with a link to C:\Victim at the moment the walk enters it, so the walk
  // must remove only that link and leave Victim's content alone.
  files_.SwapForLinkWhenEntered(R"(C:\Cache\GameData\www)", R"(C:\Victim)");
  EXPECT_NO_THROW(trees_.DeleteFolderTree(R"(C:\Cache)", {}));
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\GameData\www)"));
  EXPECT_TRUE(files_.Exists(R"(C:\Victim\keep.txt)"));
}

TEST_F(TreeDeletionTest, AnItemTheSystemCannotFindWhileItIsListedIsAFailure) {
  // a.js still shows up in the listing, but the fake system cannot find it by name; this is a
  // kFileNotFound failure, yet the walk goes on and removes www anyway.
  files_.MakeUnfindable(R"(C:\Cache\GameData\a.js)");
  const errors::Error error = DeletionError(R"(C:\Cache)");
  EXPECT_EQ(error.kind(), errors::ErrorKind::kFileNotFound);
  EXPECT_NE(std::string(error.what()).find("still lists it"), std::string::npos) << error.what();
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\GameData\a.js)"));
  EXPECT_FALSE(files_.Exists(R"(C:\Cache\GameData\www)"));
}

TEST_F(TreeDeletionTest, AMountedVolumeIsUnmountedNotEmptied) {
  files_.AddFile(R"(C:\Cache\Volume\on-the-volume.txt)");
  files_.MakeVolumeRoot(R"(C:\Cache\Volume)");
  trees_.DeleteFolderTree(R"(C:\Cache)", {});
  // Exactly one Unmount call is logged, and it names the volume folder; the tree is then gone.
  EXPECT_EQ(log_.CallsNamed({"Unmount"}), std::vector<std::string>{R"(Unmount C:\Cache\Volume)"});
  EXPECT_FALSE(files_.Exists(R"(C:\Cache)"));
}

TEST_F(TreeDeletionTest, ARootIsNeverDeleted) {
  // A drive root with a backslash, a drive root with a forward slash, and a UNC share root are
  // each refused with kInvalidOperation, and nothing outside is touched.
  for (const char* root : {R"(C:\)", "C:/", R"(\\server\share\)"}) {
    EXPECT_EQ(DeletionError(root).kind(), errors::ErrorKind::kInvalidOperation) << root;
  }
  EXPECT_TRUE(files_.Exists(R"(C:\Elsewhere\keep.txt)"));
}

TEST_F(TreeDeletionTest, AFolderThatIsNotThereIsAFailure) {
  EXPECT_EQ(DeletionError(R"(C:\NoCache)").kind(), errors::ErrorKind::kPathNotFound);
  // A path that names a file counts as missing too, and the file is left where it is.
  EXPECT_EQ(DeletionError(R"(C:\Cache\top.txt)").kind(), errors::ErrorKind::kPathNotFound);
  EXPECT_TRUE(files_.Exists(R"(C:\Cache\top.txt)"));
}

}  // namespace
}  // namespace platform
