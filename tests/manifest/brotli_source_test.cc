/*
 * Tests BrotliSource, which decompresses a Brotli stream read from a platform::InputFile, and
 * ReadAllDecompressed, which drains a source up to a size limit. Each source owns a MemoryFile
 * that serves bytes from memory. Through a Log that the test keeps, the MemoryFile records whether
 * the source destroyed it and the largest read asked of it. Decompress wraps a whole reading into
 * a variant of text or error kind, so that table-driven cases can compare outcomes with one
 * EXPECT_EQ.
 */
#include "manifest/brotli_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <variant>

#include "errors/error.h"
#include "tests/support/brotli.h"

namespace Pellmor::TessaryCommon {
namespace {

using testing::support::BrotliCompress;
using testing::support::BrotliCompressUnfinished;

// A file held in memory that reports its closing and the largest read asked of it.
class MemoryFile final : public platform::InputFile {
 public:
  // Kept outside the file, so the test can still inspect it after the source has destroyed the
  // file.
  struct Log {
    bool closed = false;
    std::size_t largest_read = 0;
  };
  MemoryFile(std::string bytes, Log& log) : bytes_(std::move(bytes)), log_(log) {}
  // Destruction is what these tests treat as closing the file.
  ~MemoryFile() override { log_.closed = true; }

  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    log_.largest_read = std::max(log_.largest_read, size);
    // Clamps to what is left, so once every byte has been served each further read returns 0.
    const std::size_t n = std::min(size, bytes_.size() - offset_);
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t offset_ = 0;
  Log& log_;
};

// Text that compresses badly, so that its stream is large too.
std::string NoisyText(std::size_t size) {
  // A fixed seed gives the same text, and so the same stream, on every run.
  std::mt19937 random(7);
  std::string text(size, ' ');
  for (char& c : text) c = static_cast<char>('a' + random() % 26);
  return text;
}

// The decompressed content, or the kind of error that the reading raised.
using Result = std::variant<std::string, errors::ErrorKind>;

// The default limit is the reader's own maximum document size. Only errors::Error is turned into a
// kind; any other exception escapes and fails the test.
Result Decompress(const std::string& bytes, std::size_t limit = kMaxDocumentSize) {
  MemoryFile::Log log;
  BrotliSource source(std::make_unique<MemoryFile>(bytes, log));
  try {
    return std::string(ReadAllDecompressed(source, limit).view());
  } catch (const errors::Error& error) {
    return error.kind();
  }
}

TEST(BrotliSourceTest, ContainerCases) {
  const std::string text = "{\"manifestVersion\":1}";
  const std::string stream = BrotliCompress(text);
  struct Case {
    const char* what;
    std::string bytes;
    Result expected;
  };
  // A stream followed by garbage and a stream cut off after its text must both give the full text.
  // Bytes that never were a stream, or that stop being one after two valid bytes, give
  // kDecompression.
  const Case cases[] = {
      {"a whole stream", stream, text},
      {"an empty file gives no bytes", "", std::string()},
      {"bytes after the stream are ignored", stream + "trailing garbage", text},
      {"a stream cut off after its text", BrotliCompressUnfinished(text), text},
      {"bytes that are not Brotli data", "this is not brotli data",
       errors::ErrorKind::kDecompression},
      {"a stream that turns invalid", stream.substr(0, 2) + std::string(64, '\xFF'),
       errors::ErrorKind::kDecompression},
  };
  for (const Case& c : cases) EXPECT_EQ(Decompress(c.bytes), c.expected) << c.what;
}

TEST(BrotliSourceTest, StreamCutShortGivesWhatWasDecodedSoFar) {
  const std::string text = NoisyText(200000);
  const std::string stream = BrotliCompress(text);
  // Half the compressed bytes of 200000 noisy characters must decode to a strict prefix of the
  // text, not to an error.
  const auto result = Decompress(stream.substr(0, stream.size() / 2));
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  const std::string& prefix = std::get<std::string>(result);
  EXPECT_LT(prefix.size(), text.size());
  EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
}

TEST(BrotliSourceTest, ReadsInBoundedPiecesAndClosesTheFile) {
  // Three pieces plus 17 bytes makes the last Read return a partial piece. The assertion below
  // makes sure the stream spans more than two input pieces, so the source must read from the file
  // several times.
  const std::string text = NoisyText(3 * kDecompressedPiece + 17);
  const std::string stream = BrotliCompress(text);
  ASSERT_GT(stream.size(), 2 * BrotliSource::kInputPiece);
  MemoryFile::Log log;
  {
    BrotliSource source(std::make_unique<MemoryFile>(stream, log));
    std::string out;
    std::string piece(kDecompressedPiece, '\0');
    // The loop ends at the first Read that returns 0; every nonzero count must fit the buffer it
    // was given.
    while (const std::size_t n =
               source.Read(reinterpret_cast<std::uint8_t*>(piece.data()), piece.size())) {
      ASSERT_LE(n, piece.size());
      out.append(piece, 0, n);
    }
    EXPECT_EQ(out, text);
    EXPECT_EQ(source.Read(reinterpret_cast<std::uint8_t*>(piece.data()), piece.size()), 0u)
        << "the end stays the end";
    EXPECT_FALSE(log.closed);
  }
  EXPECT_TRUE(log.closed) << "the source owns the file";
  // No read asked for more than kInputPiece bytes, and at least one asked for exactly that much,
  // so the file is read in pieces of that size.
  EXPECT_EQ(log.largest_read, BrotliSource::kInputPiece);
}

TEST(BrotliSourceTest, FileIsClosedWhenDecodingFails) {
  MemoryFile::Log log;
  {
    BrotliSource source(std::make_unique<MemoryFile>("this is not brotli data", log));
    // Uses the default limit; the throw leaves the scope, and the check below shows the source
    // still released its file.
    EXPECT_THROW(ReadAllDecompressed(source), errors::Error);
  }
  EXPECT_TRUE(log.closed);
}

TEST(BrotliSourceTest, SizeLimit) {
  const std::string text = NoisyText(300000);
  const std::string stream = BrotliCompress(text);
  // The limit is inclusive: a text exactly at the limit passes, and one byte over it raises
  // kTooLarge, as does a limit far below the text size.
  EXPECT_EQ(Decompress(stream, text.size()), Result(text)) << "exactly at the limit";
  EXPECT_EQ(Decompress(stream, text.size() - 1), Result(errors::ErrorKind::kTooLarge));
  EXPECT_EQ(Decompress(stream, 10), Result(errors::ErrorKind::kTooLarge));
}

// Damaged and random streams end in content or a decompression error, never
// in a crash or a hang.
TEST(BrotliSourceTest, DamagedStreams) {
  const std::string stream = BrotliCompress(NoisyText(5000));
  std::mt19937 random(11);
  // Each round flips bits in a fresh copy of the stream. Odd rounds then replace the copy with up
  // to 255 random bytes, so half the rounds test damaged streams and half test pure noise.
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = stream;
    // One to three flips, each toggling a single random bit of a random byte.
    for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips) {
      char& flipped = bytes[random() % bytes.size()];
      flipped = static_cast<char>(flipped ^ (1 << (random() % 8)));
    }
    if (round % 2 == 1) {
      bytes.assign(random() % 256, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
    }
    // A successful decode passes whatever its content; only the kind of a failure is checked, and
    // kDecompression and kTooLarge are both accepted.
    const Result result = Decompress(bytes, 1 << 20);
    if (const auto* kind = std::get_if<errors::ErrorKind>(&result)) {
      EXPECT_TRUE(*kind == errors::ErrorKind::kDecompression ||
                  *kind == errors::ErrorKind::kTooLarge)
          << *kind;
    }
  }
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
