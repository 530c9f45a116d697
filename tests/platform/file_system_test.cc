/*
 * Exercises the host's real file layer, reached through SystemFileSystem, against files made in a
 * fresh TempFolder for each test. It covers reading and hashing opens, the error kinds their
 * failures carry, their sharing against a writer held by HoldForWriting, existence checks and
 * FullPath. KindOf runs a call and yields the kind of the error it raised, so table rows can
 * compare kinds directly.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "errors/error.h"
#include "platform/file_holding.h"
#include "tests/support/error_kind.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::KindOf;
using testing::support::TempFolder;

class FileSystemTest : public ::testing::Test {
 protected:
  FileSystem& system_ = SystemFileSystem();
  TempFolder temp_;
};

std::string ReadAll(InputFile& file) {
  std::string text;
  // A three-byte block makes the ten-byte file take reads of 3, 3, 3 and 1 before Read returns 0.
  // This checks that partial and repeated reads join up into the whole content.
  std::uint8_t block[3];
  while (std::size_t n = file.Read(block, sizeof block)) text.append(block, block + n);
  return text;
}

TEST_F(FileSystemTest, BothOpensReadTheWholeFileInPieces) {
  const std::string path = temp_.Write("data.bin", "0123456789");
  EXPECT_EQ(ReadAll(*system_.OpenForReading(path)), "0123456789");
  EXPECT_EQ(ReadAll(*system_.OpenForHashing(path)), "0123456789");
}

TEST_F(FileSystemTest, OpenFailuresCarryTheirKind) {
  const std::string file = temp_.Write("file.txt", "x");
  const std::string read_only = temp_.Write("read-only.txt", "x");
  // Read permission only, for everyone, so an open that asked for write access would fail here.
  fs::permissions(read_only,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string missing = temp_.Path("missing.txt");
  const std::string missing_folder = temp_.Path("no-such-folder") + "/x.txt";

  struct Case {
    const char* what;
    std::function<void()> open;
    errors::ErrorKind kind;
  };
  // A missing file and a missing parent folder give different kinds. Hashing a folder is refused
  // as access denied. Each row names itself, so a wrong kind points at its case.
  const Case cases[] = {
      {"missing file, reading", [&] { system_.OpenForReading(missing); },
       errors::ErrorKind::kFileNotFound},
      {"missing file, hashing", [&] { system_.OpenForHashing(missing); },
       errors::ErrorKind::kFileNotFound},
      {"missing folder, reading", [&] { system_.OpenForReading(missing_folder); },
       errors::ErrorKind::kPathNotFound},
      {"missing folder, hashing", [&] { system_.OpenForHashing(missing_folder); },
       errors::ErrorKind::kPathNotFound},
      {"folder, hashing", [&] { system_.OpenForHashing(temp_.path()); },
       errors::ErrorKind::kAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOf(c.open), c.kind) << c.what;
  (void)file;
  // Neither open asks for write access.
  EXPECT_NO_THROW(system_.OpenForReading(read_only)) << "reading a read-only file";
  EXPECT_NO_THROW(system_.OpenForHashing(read_only)) << "hashing a read-only file";
  // Gives write access back so the temporary folder can remove the file.
  fs::permissions(read_only, fs::perms::owner_all);
}

TEST_F(FileSystemTest, SharingFollowsTheWindowsModes) {
  const std::string path = temp_.Write("shared.txt", "x");
  // Readers and hashers read and let others only read: they keep writers
  // out, and writers keep them out.
  for (const bool hashing : {false, true}) {
    const char* const what = hashing ? "a hasher" : "a reader";
    auto open = [&] {
      return hashing ? system_.OpenForHashing(path) : system_.OpenForReading(path);
    };
    {
      // The first handle lives only in this block, so the check after the block shows that
      // destroying it releases the share.
      auto first = open();
      EXPECT_NO_THROW(system_.OpenForReading(path)) << "a reader beside " << what;
      EXPECT_NO_THROW(system_.OpenForHashing(path)) << "a hasher beside " << what;
      EXPECT_EQ(KindOf([&] { HoldForWriting(path); }), errors::ErrorKind::kSharingViolation)
          << "a writer beside " << what;
    }
    EXPECT_NO_THROW(HoldForWriting(path)) << what << " lets go when destroyed";
    {
      const auto writer = HoldForWriting(path);
      // The reverse order: a writer already holding the file keeps both a reader and a hasher out.
      EXPECT_EQ(KindOf(open), errors::ErrorKind::kSharingViolation) << what << " beside a writer";
    }
  }
}

TEST_F(FileSystemTest, ExistenceTests) {
  const std::string file = temp_.Write("file.txt", "x");
  const char sep = Separator(system_.Style());
  EXPECT_TRUE(system_.FileExists(file));
  EXPECT_FALSE(system_.FileExists(temp_.path()));
  // A file name followed by a separator names no file, so this is false even though the file
  // exists.
  EXPECT_FALSE(system_.FileExists(file + sep));
  EXPECT_FALSE(system_.FileExists(""));
  EXPECT_FALSE(system_.FileExists(temp_.Path("missing")));
  EXPECT_TRUE(system_.FolderExists(temp_.path()));
  EXPECT_FALSE(system_.FolderExists(file));
  EXPECT_FALSE(system_.FolderExists(""));
  EXPECT_FALSE(system_.FolderExists(temp_.Path("missing")));
}

TEST_F(FileSystemTest, FullPathResolvesDotsLexically) {
  // The base is itself passed through FullPath, so the expected strings spell the temporary folder
  // the same way the results do.
  const std::string base = system_.FullPath(temp_.path());
  const char sep = Separator(system_.Style());
  const std::string a = base + sep + "a";
  // In a/./b/../c the dot is dropped and .. cancels b, leaving a then c. Neither a nor b exists on
  // disk.
  EXPECT_EQ(system_.FullPath(base + sep + "a" + sep + "." + sep + "b" + sep + ".." + sep + "c"),
            a + sep + "c");
  EXPECT_EQ(system_.FullPath(a + sep), a + sep) << "a trailing separator stays";
  EXPECT_EQ(KindOf([&] { system_.FullPath(""); }), errors::ErrorKind::kArgument);
  const std::string here = system_.FullPath(".");
  // FullPath(".") gives the current folder, so a bare relative name must come out as that folder,
  // one separator and the name.
  EXPECT_EQ(system_.FullPath("x"), here + sep + "x") << "relative to the current folder";
}

}  // namespace
}  // namespace platform
