/*
 * Decompresses one Brotli stream from a file on demand and gathers its output into a growable
 * buffer under a size cap. BrotliSource keeps a window of compressed input that is refilled only
 * when the decoder asks for more and has produced nothing, and a finished flag after which every
 * read returns 0. ReadAllDecompressed drives it piece by piece into a ByteBuffer that grows by
 * realloc.
 */
#include "manifest/brotli_source.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "errors/error.h"

namespace Pellmor::TessaryCommon {

void BrotliSource::DecoderDeleter::operator()(BrotliDecoderStateStruct* state) const {
  BrotliDecoderDestroyInstance(state);
}

BrotliSource::BrotliSource(std::unique_ptr<platform::InputFile> file)
    : file_(std::move(file)),
      decoder_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)),
      input_(kInputPiece) {
  // A null decoder is reported as out of memory.
  if (!decoder_) {
    throw errors::Error(errors::ErrorKind::kOutOfMemory, "cannot create a Brotli decoder");
  }
}

BrotliSource::~BrotliSource() = default;

std::size_t BrotliSource::Read(std::uint8_t* buffer, std::size_t size) {
  if (finished_ || size == 0) return 0;
  std::uint8_t* next_out = buffer;
  std::size_t available_out = size;
  for (;;) {
    const std::uint8_t* next_in = input_.data() + input_offset_;
    std::size_t available_in = input_size_ - input_offset_;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder_.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder advances next_in, and storing the offset keeps any unconsumed input for the next
    // call.
    input_offset_ = static_cast<std::size_t>(next_in - input_.data());
    const std::size_t produced = size - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS: finished_ = true; return produced;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: return produced;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // Output already made is returned at once. The next call then finds no input, gets
        // NEEDS_MORE_INPUT again with nothing produced, and only then refills the window.
        if (produced > 0) return produced;
        input_offset_ = 0;
        input_size_ = file_->Read(input_.data(), input_.size());
        if (input_size_ == 0) {
          finished_ = true;  // the file ended inside the stream
          return 0;
        }
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        throw errors::Error(
            errors::ErrorKind::kDecompression,
            std::string("the data is not valid Brotli data: ") +
                BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder_.get())));
    }
  }
}

void ByteBuffer::Free::operator()(char* bytes) const { std::free(bytes); }

char* ByteBuffer::Reserve(std::size_t extra, std::size_t most) {
  // Example: size and capacity both 131072, extra 131072, most 268435457 give wanted = min(most,
  // max(262144, 262144)) = 262144. The min stops the last growth exactly at most.
  if (capacity_ - size_ < extra) {
    const std::size_t wanted = std::min(most, std::max(size_ + extra, 2 * capacity_));
    // realloc keeps the content and, for large blocks, moves no bytes.
    auto* grown = static_cast<char*>(std::realloc(data_.get(), wanted));
    if (grown == nullptr) throw std::bad_alloc();
    (void)data_.release();  // realloc has taken the old block over
    data_.reset(grown);
    capacity_ = wanted;
  }
  return data_.get() + size_;
}

ByteBuffer ReadAllDecompressed(BrotliSource& source, std::size_t limit) {
  ByteBuffer content;
  for (;;) {
    // Never ask for more than one byte beyond the limit: that byte is enough
    // to know the limit is passed.
    const std::size_t piece = std::min(kDecompressedPiece, limit + 1 - content.size());
    char* room = content.Reserve(piece, limit + 1);
    const std::size_t read = source.Read(reinterpret_cast<std::uint8_t*>(room), piece);
    content.Commit(read);
    // A read of 0 means the stream or the file ended, so a stream cut short returns what was
    // decoded.
    if (read == 0) return content;
    // Example: with limit 10 and 10 bytes held, piece is 1. A read of 1 makes the size 11 > 10 and
    // raises kTooLarge, while a read of 0 returns the 10 bytes.
    if (content.size() > limit) {
      throw errors::Error(errors::ErrorKind::kTooLarge, "the document decompresses to more than " +
                                                            std::to_string(limit) + " bytes");
    }
  }
}

}  // namespace Pellmor::TessaryCommon
