#ifndef TESTS_SUPPORT_BROTLI_H_
#define TESTS_SUPPORT_BROTLI_H_

#include <brotli/encode.h>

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

}  // namespace testing::support

#endif  // TESTS_SUPPORT_BROTLI_H_
