#include "manifest/manifest_reader.h"

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error.h"
#include "manifest/brotli_source.h"
#include "manifest/file_list_serializer.h"
#include "manifest/json_reading.h"
#include "manifest/manifest_serializer.h"
#include "manifest/utf8.h"
#include "platform/paths.h"

namespace Pellmor::TessaryCommon {
namespace {

// Runs one read. A document within the size cap can still ask for much more
// memory than its size (every "{}" in a list becomes a record), so a failed
// allocation is reported as an error of its own kind.
template <class Read>
auto Reading(Read read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    throw errors::Error(errors::ErrorKind::kOutOfMemory, "not enough memory to read the document");
  }
}

// The whole decompressed file as UTF-8 text. The decoder and the file are
// closed before the text is decoded, on every path. Text that is well formed
// already, as a document nearly always is, stays where it was decompressed.
class DocumentText {
 public:
  DocumentText(const std::string& path, platform::FileSystem& files) {
    {
      BrotliSource source(files.OpenForReading(path));
      bytes_ = ReadAllDecompressed(source);
    }
    text_ = bytes_.view();
    if (FirstInvalidUtf8(text_) != text_.size()) {
      decoded_ = DecodeUtf8(std::string(text_));
      bytes_ = ByteBuffer();
      text_ = decoded_;
    }
  }

  std::string_view text() const { return text_; }

 private:
  ByteBuffer bytes_;
  std::string decoded_;
  std::string_view text_;
};

// cache_folder + "GameData" + "FileCatalog.qxfc"; no separator is added after
// a cache folder that ends in one, and an empty cache folder gives a relative
// path.
std::string CatalogPath(const std::string& cache_folder, platform::PathStyle style) {
  const char separator = platform::Separator(style);
  std::string path = cache_folder;
  if (!path.empty() && !platform::IsSeparator(style, path.back())) path += separator;
  path += "GameData";
  path += separator;
  path += "FileCatalog.qxfc";
  return path;
}

}  // namespace

std::shared_ptr<ZemraManifest> ManifestReader::ReadManifest(const std::string& path,
                                                            platform::FileSystem& files) {
  return Reading([&] {
    const DocumentText document(path, files);
    TypeMapping& root = ManifestSerializer::DefaultInstance().ZemraManifestMapping();
    return TakeRecord<ZemraManifest>(ReadJson(document.text(), root));
  });
}

std::shared_ptr<FileCatalog> ManifestReader::ReadFileCatalog(const std::string& cache_folder,
                                                             platform::FileSystem& files) {
  return Reading([&] {
    const DocumentText document(CatalogPath(cache_folder, files.Style()), files);
    TypeMapping& root = FileListSerializer::DefaultInstance().FileCatalogMapping();
    return TakeRecord<FileCatalog>(ReadJson(document.text(), root));
  });
}

}  // namespace Pellmor::TessaryCommon
