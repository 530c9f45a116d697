#ifndef TESTS_SUPPORT_BROTLI_H_
#define TESTS_SUPPORT_BROTLI_H_

#include <brotli/encode.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing::support {

// `text` as one Brotli stream, the way the documents are stored.
inline std::string BrotliCompress(std::string_view text, int quality = 5) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

namespace detail {

struct EncoderDeleter {
  void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};
using Encoder = std::unique_ptr<BrotliEncoderState, EncoderDeleter>;

inline Encoder MakeEncoder() {
  Encoder encoder(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder) throw std::runtime_error("brotli encoder creation failed");
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, 5);
  return encoder;
}

// Feeds `input` to the encoder with `operation` and appends what comes out.
inline void Encode(BrotliEncoderState* encoder, BrotliEncoderOperation operation,
                   std::string_view input, std::string& out) {
  std::size_t available_in = input.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(input.data());
  for (;;) {
    std::uint8_t buffer[65536];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    if (!BrotliEncoderCompressStream(encoder, operation, &available_in, &next_in, &available_out,
                                     &next_out, nullptr)) {
      throw std::runtime_error("brotli compression failed");
    }
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    const bool done = operation == BROTLI_OPERATION_FINISH
                          ? BrotliEncoderIsFinished(encoder)
                          : available_in == 0 && !BrotliEncoderHasMoreOutput(encoder);
    if (done) return;
  }
}

}  // namespace detail

// The start of a Brotli stream that holds all of `text` but never ends: the
// stream is flushed, not finished, as if the file had been cut short.
inline std::string BrotliCompressUnfinished(std::string_view text) {
  detail::Encoder encoder = detail::MakeEncoder();
  std::string out;
  detail::Encode(encoder.get(), BROTLI_OPERATION_FLUSH, text, out);
  return out;
}

// One Brotli stream of `size` copies of `fill`, made without holding them
// all in memory (a small file that expands enormously).
inline std::string BrotliCompressRepeated(char fill, std::size_t size) {
  detail::Encoder encoder = detail::MakeEncoder();
  const std::string block(1 << 20, fill);
  std::string out;
  while (size > 0) {
    const std::size_t piece = std::min(size, block.size());
    detail::Encode(encoder.get(), BROTLI_OPERATION_PROCESS,
                   std::string_view(block).substr(0, piece), out);
    size -= piece;
  }
  detail::Encode(encoder.get(), BROTLI_OPERATION_FINISH, {}, out);
  return out;
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_BROTLI_H_
