/*
 * Tests FileHasher::ComputeFileHash, which reads a file and returns its digest as 64 lowercase hex
 * characters. The first tests use the real file system inside a TempFolder. They check fixed
 * digests at block edges, agreement with the b3sum tool when it is installed, independence from
 * name and time, the error kinds, and how the file is shared while it is hashed. The later tests
 * pass a ScriptedFileSystem instead. It serves content from memory with scripted short reads and
 * failures, and it records each open, each requested read size and whether the file is still open.
 * This lets the tests check the block size, the closing before return and the passing on of read
 * errors unchanged.
 */
#include "manifest/file_hasher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/file_holding.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "tests/support/error_kind.h"
#include "tests/support/temp_folder.h"

namespace Pellmor::TessaryCommon {
namespace {

namespace fs = std::filesystem;
using errors::Error;
using errors::ErrorKind;
using testing::support::KindOf;
using testing::support::TempFolder;

// Byte i is i % 251: the period is prime, so no two blocks of a file look alike.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The digest text must be exactly 64 characters of digits and lowercase a-f; an uppercase hex
// digest would fail this check.
bool IsHashText(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

class FileHasherTest : public ::testing::Test {
 protected:
  // The host's real file system, used for its path separator and to open files beside a running
  // hash.
  platform::FileSystem& system_ = platform::SystemFileSystem();
  // Write creates a file under the folder and returns its path, which the tests hash directly.
  TempFolder temp_;
};

// Digests of Pattern(size), computed with b3sum.
TEST_F(FileHasherTest, KnownDigestsAcrossBlockBoundaries) {
  struct Case {
    std::size_t size;
    const char* digest;
  };
  // Covers the empty file, exactly one 4096-byte block, one byte into the next block, and one byte
  // past 3 MiB, so the digest must stay right where a read ends a block.
  const Case cases[] = {
      {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
      {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
      {3 * 1024 * 1024 + 1, "fd984eaa20053d346cc7c79a175338f91556e68b871d877b23568a4587d9875b"},
  };
  for (const Case& c : cases) {
    const std::string path = temp_.Write("pattern-" + std::to_string(c.size), Pattern(c.size));
    EXPECT_EQ(FileHasher::ComputeFileHash(path), c.digest) << c.size << " bytes";
  }
}

// The reference tool on the same files, where it runs natively.
TEST_F(FileHasherTest, AgreesWithB3sum) {
  if (platform::HostPathStyle() != platform::PathStyle::kPosix) {
    GTEST_SKIP() << "b3sum runs only in the native build";
  }
  bool found = false;
  // Splits PATH on colons by hand; an unset PATH gives no folders, and an empty entry is skipped
  // rather than read as the current folder.
  std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; !found && std::getline(folders, folder, ':');) {
    found = !folder.empty() && fs::exists(fs::path(folder) / "b3sum");
  }
  if (!found) GTEST_SKIP() << "b3sum is not on PATH";

  std::mt19937 random(20240607);
  // Sizes sit on both sides of 1024 and 4096 and a few of their multiples, with one size above 5
  // MiB.
  const std::size_t sizes[] = {
      0, 1, 1023, 1024, 1025, 4095, 4096, 4097, 8193, 65537, 5 * 1024 * 1024 + 3};
  for (const std::size_t size : sizes) {
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>(random());
    const std::string path = temp_.Write("random-" + std::to_string(size), content);
    const std::string out = temp_.Path("b3sum-" + std::to_string(size) + ".txt");
    // With --no-names, b3sum prints only the digest, so the first whitespace-delimited word read
    // below is the expected text.
    ASSERT_EQ(std::system(("b3sum --no-names '" + path + "' > '" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::string expected;
    in >> expected;
    EXPECT_EQ(FileHasher::ComputeFileHash(path), expected) << size << " bytes";
  }
}

TEST_F(FileHasherTest, SameContentGivesTheSameText) {
  const std::string content = Pattern(10000);
  const std::string first = temp_.Write("a.bin", content);
  const std::string second = temp_.Write("elsewhere/other-name.dat", content);
  // Moving the copy's modification time back 48 hours shows that the file's time takes no part in
  // the digest, just as its name and folder take none.
  fs::last_write_time(second, fs::last_write_time(first) - std::chrono::hours(48));

  const std::string text = FileHasher::ComputeFileHash(first);
  EXPECT_TRUE(IsHashText(text)) << text;
  EXPECT_EQ(FileHasher::ComputeFileHash(second), text);
  EXPECT_EQ(FileHasher::ComputeFileHash(first), text) << "a second call reads the file again";
  // Content one byte shorter must give a different digest.
  EXPECT_NE(FileHasher::ComputeFileHash(temp_.Write("c.bin", Pattern(9999))), text);
}

TEST_F(FileHasherTest, FailuresCarryTheirKind) {
  // The separator comes from the file system's style, so the missing-folder path is well formed on
  // the host.
  const char sep = platform::Separator(system_.Style());
  const std::string held_by_writer = temp_.Write("held-by-writer.bin", "x");
  // The file stays held for writing until writer is reset below, and hashing it meanwhile must
  // fail with kSharingViolation.
  auto writer = platform::HoldForWriting(held_by_writer);

  struct Case {
    const char* what;
    std::string path;
    ErrorKind kind;
  };
  // A missing file and a missing parent folder give different kinds, and a folder is reported as
  // kAccessDenied rather than as missing.
  const Case cases[] = {
      {"empty path", "", ErrorKind::kArgument},
      {"missing file", temp_.Path("missing.bin"), ErrorKind::kFileNotFound},
      {"missing folder", temp_.Path("no-such-folder") + sep + "x.bin", ErrorKind::kPathNotFound},
      {"a folder", temp_.MakeFolder("folder"), ErrorKind::kAccessDenied},
      {"held by a writer", held_by_writer, ErrorKind::kSharingViolation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf([&] { FileHasher::ComputeFileHash(c.path); }), c.kind) << c.what;
  }
  writer.reset();
  EXPECT_NO_THROW(FileHasher::ComputeFileHash(held_by_writer)) << "once the writer let go";
}

// The hash only reads: a read-only file is hashed, and so is a file that
// other readers or hashes hold; it holds the file only while it runs.
TEST_F(FileHasherTest, ReadsWhatItMayReadAndLetsGo) {
  const std::string read_only = temp_.Write("read-only.bin", "x");
  // Every write bit is removed here and given back at the end of the test.
  fs::permissions(read_only,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string held = temp_.Write("held.bin", "x");
  const std::string text = FileHasher::ComputeFileHash(held);
  EXPECT_EQ(FileHasher::ComputeFileHash(read_only), text) << "a read-only file";
  {
    // Both handles stay open across the hash in this scope, so the hash must share the file with
    // an ordinary reader and with another hash.
    const auto reader = system_.OpenForReading(held);
    const auto hasher = system_.OpenForHashing(held);
    EXPECT_EQ(FileHasher::ComputeFileHash(held), text) << "beside a reader and another hash";
  }
  // The reader and hasher handles are gone by now, and the hash must hold nothing either, so a
  // writer can take the file.
  EXPECT_NO_THROW(platform::HoldForWriting(held)) << "released after the hash";
  fs::permissions(read_only, fs::perms::owner_all);
}

// A file system whose one file is served from memory, to steer the reads and
// to watch the file's lifetime.
class ScriptedFileSystem final : public platform::FileSystem {
 public:
  std::string content;
  std::vector<std::size_t> read_sizes = {4096};  // cycled through, read by read
  int failing_read = 0;                          // 1-based; 0 for none
  std::function<void()> raise;                   // throws the failure of that read

  // Counts the calls to OpenForHashing.
  int opens = 0;
  // File sets this in its constructor and clears it in its destructor.
  bool file_open = false;
  std::string opened_path;
  std::vector<std::size_t> requested;  // the size asked for by each read

  platform::PathStyle Style() const override { return platform::HostPathStyle(); }
  std::unique_ptr<platform::InputFile> OpenForReading(const std::string&) override {
    ADD_FAILURE() << "the hash must open through OpenForHashing";
    throw Error(ErrorKind::kInvalidOperation, "wrong open");
  }
  std::unique_ptr<platform::InputFile> OpenForHashing(const std::string& path) override {
    ++opens;
    opened_path = path;
    return std::make_unique<File>(*this);
  }
  // Paths are returned as given, and every file is reported present.
  std::string FullPath(const std::string& path) override { return path; }
  bool FileExists(const std::string&) override { return true; }
  bool FolderExists(const std::string&) override { return false; }

 private:
  class File final : public platform::InputFile {
   public:
    // The owner's file_open flag follows this object's lifetime, so the test can see when the hash
    // releases the file.
    explicit File(ScriptedFileSystem& owner) : owner_(owner) { owner_.file_open = true; }
    ~File() override { owner_.file_open = false; }

    std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
      owner_.requested.push_back(size);
      // Reads are numbered from 1, the same way failing_read counts them.
      const int number = static_cast<int>(owner_.requested.size());
      // The request is logged before the failure is raised, so requested includes the failing
      // read.
      if (number == owner_.failing_read) owner_.raise();
      // With read_sizes {1000, 3, 2500}, reads 1 to 4 are cut at 1000, 3, 2500 and 1000 bytes, as
      // the index wraps around.
      const std::size_t cut = owner_.read_sizes[(number - 1) % owner_.read_sizes.size()];
      // A read returns the smallest of the request, the scripted cut and the bytes left, so it
      // returns 0 only at the end of the content.
      const std::size_t n = std::min({size, cut, owner_.content.size() - position_});
      std::copy_n(owner_.content.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
      position_ += n;
      return n;
    }

   private:
    ScriptedFileSystem& owner_;
    std::size_t position_ = 0;
  };
};

TEST(FileHasherStreamTest, ReadsBlocksUntilAReadOfZero) {
  ScriptedFileSystem files;
  files.content = Pattern(4097);
  files.read_sizes = {1000, 3, 2500};  // short reads all along, none of them the end

  // The digest must equal the one for the same 4097 bytes hashed from a real file, so short reads
  // do not change the result.
  EXPECT_EQ(FileHasher::ComputeFileHash("some/file.bin", files),
            "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995");
  EXPECT_EQ(files.opened_path, "some/file.bin");
  EXPECT_FALSE(files.file_open) << "closed before returning";
  // 1000 + 3 + 2500 + 594 bytes, then the read of 0.
  EXPECT_EQ(files.requested, std::vector<std::size_t>(5, 4096)) << "4096-byte blocks";
}

TEST(FileHasherStreamTest, EmptyPathIsRefusedBeforeAnyOpen) {
  ScriptedFileSystem files;
  // The path is checked before the file system is asked for anything.
  EXPECT_EQ(KindOf([&] { FileHasher::ComputeFileHash("", files); }), ErrorKind::kArgument);
  EXPECT_EQ(files.opens, 0);
}

TEST(FileHasherStreamTest, FailingReadReachesTheCallerUnchangedAfterTheFileIsClosed) {
  // A subclass, to show that the error is not rewrapped on the way.
  class DeviceError : public Error {
   public:
    // The code is carried so the test can check that it survives the trip to the caller.
    DeviceError() : Error(ErrorKind::kPlatform, "the device went away", 1167) {}
  };
  ScriptedFileSystem files;
  // Three blocks of content with the second read failing, so exactly one block has been read when
  // the error is raised.
  files.content = Pattern(std::size_t{3} * 4096);
  files.failing_read = 2;
  bool open_when_raised = false;
  files.raise = [&] {
    // Records whether the file was still open at the moment of failure, which shows that the hash,
    // not a failed open, is what closes it.
    open_when_raised = files.file_open;
    throw DeviceError();
  };

  try {
    FileHasher::ComputeFileHash("data.bin", files);
    ADD_FAILURE() << "no error raised";
  } catch (const DeviceError& error) {
    EXPECT_FALSE(files.file_open) << "the file is closed before the error arrives";
    EXPECT_STREQ(error.what(), "the device went away");
    EXPECT_EQ(error.code(), 1167);
  }
  // Together with the check inside the catch, this shows the file was open when the read failed
  // and closed by the time the caller saw the error.
  EXPECT_TRUE(open_when_raised);
  EXPECT_EQ(files.requested.size(), 2u) << "no read after the failure";
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
