#include "manifest/file_hasher.h"

#include <blake3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "errors/error.h"

namespace Pellmor::TessaryCommon {
namespace {

// Files are streamed in blocks of this size, so memory use stays flat whatever
// the file's size.
constexpr std::size_t kBlockSize = 4096;

// An unkeyed BLAKE3 hasher with the default 32-byte output. The C library
// keeps all of its state inside the struct, so releasing it is the end of the
// object's life.
class Blake3Hasher {
 public:
  Blake3Hasher() { blake3_hasher_init(&state_); }
  Blake3Hasher(const Blake3Hasher&) = delete;
  Blake3Hasher& operator=(const Blake3Hasher&) = delete;

  void Update(const std::uint8_t* bytes, std::size_t size) {
    blake3_hasher_update(&state_, bytes, size);
  }

  std::array<std::uint8_t, BLAKE3_OUT_LEN> Finalize() const {
    std::array<std::uint8_t, BLAKE3_OUT_LEN> digest{};
    blake3_hasher_finalize(&state_, digest.data(), digest.size());
    return digest;
  }

 private:
  blake3_hasher state_;
};

std::string LowercaseHex(const std::array<std::uint8_t, BLAKE3_OUT_LEN>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

}  // namespace

std::string FileHasher::ComputeFileHash(const std::string& path, platform::FileSystem& files) {
  if (path.empty()) {
    throw errors::Error(errors::ErrorKind::kArgument, "the path of the file to hash is empty");
  }
  // Declared in this order so that the hasher is released before the file is
  // closed, on the way out and on every failure.
  const std::unique_ptr<platform::InputFile> file = files.OpenForHashing(path);
  Blake3Hasher hasher;
  std::array<std::uint8_t, kBlockSize> block;
  // Only a read of 0 bytes ends the file; a shorter read may come from the
  // platform at any point.
  while (const std::size_t read = file->Read(block.data(), block.size())) {
    hasher.Update(block.data(), read);
  }
  return LowercaseHex(hasher.Finalize());
}

}  // namespace Pellmor::TessaryCommon
