/*
 * Serves reads and existence checks from a shared FakeFileTree, recording each call in the CallLog
 * before answering. Open looks an item up through the tree, following links, and turns a missing,
 * non-file or locked item into the matching ErrorKind. A found file is handed out as a
 * StringInputFile over its own copy of the content, so later edits to the tree do not reach an
 * open reader.
 */
#include "platform/fake/file_system.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "errors/error.h"

namespace platform::fake {
namespace {

class StringInputFile final : public InputFile {
 public:
  explicit StringInputFile(std::string content) : content_(std::move(content)) {}
  // Hands out at most `size` bytes from where the last read stopped, and returns 0 once the
  // content is used up.
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string content_;
  std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> FakeFileSystem::Open(const std::string& path) {
  const FakeFileTree::Item* item = tree_.Find(path);
  if (item == nullptr) {
    // The error kind depends on whether the parent folder exists: with C:\Work present,
    // C:\Work\x.txt gives file-not-found, while C:\Nope\x.txt gives path-not-found.
    const std::optional<std::string> parent = ParentFolder(tree_.style(), tree_.Resolve(path));
    const bool folder_exists = parent && tree_.Find(*parent) != nullptr;
    throw errors::Error(
        folder_exists ? errors::ErrorKind::kFileNotFound : errors::ErrorKind::kPathNotFound,
        "cannot open '" + path + "'");
  }
  // Folders and links cannot be opened as files.
  if (item->kind != FakeFileTree::Kind::kFile) {
    throw errors::Error(errors::ErrorKind::kAccessDenied, "cannot open '" + path + "'");
  }
  if (item->locked) {
    throw errors::Error(errors::ErrorKind::kSharingViolation, "'" + path + "' is in use");
  }
  return std::make_unique<StringInputFile>(item->content);
}

std::unique_ptr<InputFile> FakeFileSystem::OpenForReading(const std::string& path) {
  log_.Record("OpenForReading " + path);
  return Open(path);
}

std::unique_ptr<InputFile> FakeFileSystem::OpenForHashing(const std::string& path) {
  log_.Record("OpenForHashing " + path);
  return Open(path);
}

std::string FakeFileSystem::FullPath(const std::string& path) {
  log_.Record("FullPath " + path);
  return tree_.Resolve(path);
}

bool FakeFileSystem::FileExists(const std::string& path) {
  log_.Record("FileExists " + path);
  RefuseNul(path);
  // A trailing separator names a folder, so "C:\a.txt\" is never a file, even when C:\a.txt
  // exists.
  if (path.empty() || IsSeparator(tree_.style(), path.back())) return false;
  const FakeFileTree::Item* item = tree_.Find(path);
  return item != nullptr && item->kind == FakeFileTree::Kind::kFile;
}

bool FakeFileSystem::FolderExists(const std::string& path) {
  log_.Record("FolderExists " + path);
  RefuseNul(path);
  const FakeFileTree::Item* item = tree_.Find(path);
  // Links count as folders here.
  return item != nullptr && item->kind != FakeFileTree::Kind::kFile;
}

}  // namespace platform::fake
