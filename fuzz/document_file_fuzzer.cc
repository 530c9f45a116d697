// libFuzzer target: arbitrary bytes as the content of a document file, read
// by both readers (ReadManifest and ReadFileCatalog) through an in-memory
// file system that hands the bytes out in reads of changing sizes.
//
// For each reader, every input must give a record, no record for a JSON
// null, or a decompression, JSON or size error, with the file closed again
// on every path. The outcome must equal that of a reference path: the whole
// input decoded by Brotli in one call, decoded as UTF-8 and read as text. An
// accepted record, written back, compressed and read again through the
// reader, must hold the same member values.

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/document_checks.h"
#include "manifest/manifest_reader.h"
#include "manifest/utf8.h"
#include "platform/file_system.h"

namespace Pellmor::TessaryCommon::fuzzing {
namespace {

using errors::ErrorKind;

constexpr char kManifestPath[] = R"(C:\Title\GameConfig.qxcf)";
constexpr char kCacheFolder[] = R"(C:\Cache)";
constexpr char kCatalogPath[] = R"(C:\Cache\GameData\FileCatalog.qxfc)";

// A file system holding one file. Reads of the file stop short in a fixed
// pattern of sizes, as reads may; the files still open are counted.
class OneFileSystem final : public platform::FileSystem {
 public:
  explicit OneFileSystem(std::string_view content) : content_(content) {}

  int open_files() const { return open_files_; }
  int opens() const { return opens_; }
  const std::string& last_path() const { return last_path_; }

  platform::PathStyle Style() const override { return platform::PathStyle::kWindows; }
  std::unique_ptr<platform::InputFile> OpenForReading(const std::string& path) override {
    ++opens_;
    last_path_ = path;
    return std::make_unique<File>(*this);
  }
  std::unique_ptr<platform::InputFile> OpenForHashing(const std::string&) override {
    Finding("a reader opened a file for hashing");
  }
  std::string FullPath(const std::string&) override { Finding("a reader asked for a full path"); }
  bool FileExists(const std::string&) override { Finding("a reader tested a file"); }
  bool FolderExists(const std::string&) override { Finding("a reader tested a folder"); }

 private:
  class File final : public platform::InputFile {
   public:
    explicit File(OneFileSystem& files) : files_(files) { ++files_.open_files_; }
    ~File() override { --files_.open_files_; }

    std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
      static constexpr std::size_t kPattern[] = {65536, 1, 4093, 2, 300, 65535};
      const std::size_t piece = std::min(
          {size, files_.content_.size() - offset_, kPattern[reads_++ % std::size(kPattern)]});
      std::copy_n(files_.content_.data() + offset_, piece, buffer);
      offset_ += piece;
      return piece;
    }

   private:
    OneFileSystem& files_;
    std::size_t offset_ = 0;
    std::size_t reads_ = 0;
  };

  std::string_view content_;
  int open_files_ = 0;
  int opens_ = 0;
  std::string last_path_;
};

// Reads `content` as a file with the document's reader.
Outcome ReadFile(Document document, std::string_view content) {
  OneFileSystem files(content);
  Outcome outcome = Capture([&]() -> std::shared_ptr<Record> {
    if (document == Document::kManifest) return ManifestReader::ReadManifest(kManifestPath, files);
    return ManifestReader::ReadFileCatalog(kCacheFolder, files);
  });
  if (files.opens() != 1 || files.open_files() != 0) {
    Finding(std::string("the ") + DocumentName(document) + " reader opened the file " +
            std::to_string(files.opens()) + " times and left " +
            std::to_string(files.open_files()) + " open");
  }
  const char* expected_path = document == Document::kManifest ? kManifestPath : kCatalogPath;
  if (files.last_path() != expected_path) {
    Finding(std::string("the ") + DocumentName(document) + " reader opened " + files.last_path());
  }
  return outcome;
}

// Decompressed content up to this size gets every check. Beyond it a
// document can cost seconds under the sanitizers (the readers' caps allow
// 256 MiB of text and millions of records), so only the readers' own
// outcome is checked; the caps themselves have unit tests.
constexpr std::size_t kFullCheckLimit = std::size_t{4} << 20;

// The decompressed content by the container's rules, decoded independently
// of the readers: the whole input in one call, output in growing pieces. The
// stream's end or the input's end ends the content; invalid data is an
// error.
enum class Reference { kContent, kInvalidData, kBeyondLimit };

Reference ReferenceDecompress(std::string_view input, std::size_t limit, std::string& content) {
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) Finding("cannot create a Brotli decoder");
  std::size_t available_in = input.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(input.data());
  content.clear();
  for (;;) {
    // Pieces grow with the content: most documents are small, and zeroing
    // large pieces would cost more than the decoding.
    const std::size_t used = content.size();
    const std::size_t piece = std::clamp(used, std::size_t{4096}, std::size_t{1} << 20);
    content.resize(used + piece);
    std::size_t available_out = piece;
    auto* next_out = reinterpret_cast<std::uint8_t*>(content.data() + used);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    content.resize(used + piece - available_out);
    if (content.size() > limit) return Reference::kBeyondLimit;
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // cut short: the content so far
        return Reference::kContent;
      default: return Reference::kInvalidData;
    }
  }
}

std::string Compress(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(2, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    Finding("cannot compress a written document");
  }
  out.resize(size);
  return out;
}

void CheckFile(std::string_view content) {
  // The reference outcome of each document, computed before the readers run
  // so that only one decompressed copy is held at a time.
  std::optional<Outcome> expected[2];
  {
    std::string decompressed;
    switch (ReferenceDecompress(content, kFullCheckLimit, decompressed)) {
      case Reference::kContent: {
        const std::string text = DecodeUtf8(std::move(decompressed));
        expected[0] = ReadText(Document::kManifest, text);
        expected[1] = ReadText(Document::kCatalog, text);
        break;
      }
      case Reference::kInvalidData:
        expected[0].emplace().error = expected[1].emplace().error = ErrorKind::kDecompression;
        break;
      case Reference::kBeyondLimit: break;
    }
  }
  for (const Document document : {Document::kManifest, Document::kCatalog}) {
    const Outcome outcome = ReadFile(document, content);
    CheckErrorKind(document, outcome,
                   {ErrorKind::kDecompression, ErrorKind::kJson, ErrorKind::kTooLarge});
    const std::optional<Outcome>& reference = expected[document == Document::kManifest ? 0 : 1];
    if (!reference) continue;
    CheckSameOutcome(document, *reference, outcome, "read from the file and by the reference");
    if (outcome.error || RecordOf(outcome.value) == nullptr) continue;
    CheckRoundTrip(document, outcome, [document](const std::string& written) {
      return ReadFile(document, Compress(written));
    });
  }
}

}  // namespace
}  // namespace Pellmor::TessaryCommon::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Pellmor::TessaryCommon::fuzzing::CheckFile(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
