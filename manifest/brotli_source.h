#ifndef MANIFEST_BROTLI_SOURCE_H_
#define MANIFEST_BROTLI_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

struct BrotliDecoderStateStruct;

namespace Pellmor::TessaryCommon {

// The decompressed bytes of one Brotli stream read from a file. The source
// owns the file: destroying it closes the file.
class BrotliSource {
 public:
  // Compressed bytes are taken from the file in pieces of this size.
  static constexpr std::size_t kInputPiece = 65536;

  explicit BrotliSource(std::unique_ptr<platform::InputFile> file);
  ~BrotliSource();
  BrotliSource(const BrotliSource&) = delete;
  BrotliSource& operator=(const BrotliSource&) = delete;

  // Reads up to `size` decompressed bytes. Returns 0 once the stream has
  // ended (whatever follows it in the file is never read) or the file has no
  // more bytes; a stream cut short is therefore no error here. Bytes that are
  // not valid Brotli data raise ErrorKind::kDecompression.
  std::size_t Read(std::uint8_t* buffer, std::size_t size);

 private:
  struct DecoderDeleter {
    void operator()(BrotliDecoderStateStruct* state) const;
  };

  std::unique_ptr<platform::InputFile> file_;
  std::unique_ptr<BrotliDecoderStateStruct, DecoderDeleter> decoder_;
  std::vector<std::uint8_t> input_;
  std::size_t input_offset_ = 0;
  std::size_t input_size_ = 0;
  bool finished_ = false;
};

// Bytes held in memory, grown by doubling without filling the new room first
// (memory the operating system has not yet handed out is then never touched).
class ByteBuffer {
 public:
  ByteBuffer() = default;

  std::string_view view() const { return std::string_view(data_.get(), size_); }
  std::size_t size() const { return size_; }

  // Room for at least `extra` more bytes after the content, never more than
  // `most` bytes in all, uninitialised; the caller writes into it and then
  // calls Commit. Raises std::bad_alloc when the memory cannot be had.
  char* Reserve(std::size_t extra, std::size_t most);
  void Commit(std::size_t bytes) { size_ += bytes; }

 private:
  struct Free {
    void operator()(char* bytes) const;
  };

  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Decompressed bytes are read in pieces of this size.
constexpr std::size_t kDecompressedPiece = 131072;

// The largest document the readers accept once decompressed. A few kilobytes
// of Brotli data can expand to gigabytes; no real manifest or catalog comes
// near this.
constexpr std::size_t kMaxDocumentSize = std::size_t{256} << 20;

// Every decompressed byte of `source`. Raises ErrorKind::kTooLarge as soon as
// the content exceeds `limit` bytes, without holding more than that.
ByteBuffer ReadAllDecompressed(BrotliSource& source, std::size_t limit = kMaxDocumentSize);

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_BROTLI_SOURCE_H_
