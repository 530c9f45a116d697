// The cost of one change that the cache guard handles, against a catalog of
// 100 000 entries, on the in-memory doubles (so the file system's own time
// stays out): a name seen for the first time that selects no entry (the whole
// catalog is searched), the same name again (remembered), a name that
// selects the last entry and is hashed, and the same name again right after,
// which is taken for the echo of the guard's own read.

#include <benchmark/benchmark.h>
#include <brotli/encode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/cache_guard.h"
#include "launcher/game_handoff.h"
#include "manifest/file_hasher.h"
#include "platform/fake/call_log.h"
#include "platform/fake/change_watching.h"
#include "platform/fake/file_system.h"
#include "platform/fake/file_tree.h"
#include "platform/fake/process.h"

namespace {

using launcher::CacheGuard;
using launcher::GameHandoff;
using platform::fake::CallLog;
using platform::fake::FakeChangeWatching;
using platform::fake::FakeFileSystem;
using platform::fake::FakeFileTree;
using platform::fake::FakeProcesses;

constexpr char kCache[] = R"(C:\Cache)";
constexpr int kEntries = 100000;
const std::string kContent(4096, 'c');

std::string Compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        out.data());
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

// The guard set up on a catalog of kEntries entries, the last one
// "www/last/target.js", whose file is in the cache and intact.
struct Guarded {
  Guarded() {
    tree.AddFile(std::string(kCache) + R"(\www\last\target.js)", kContent);
    const std::string hash = Pellmor::TessaryCommon::FileHasher::ComputeFileHash(
        std::string(kCache) + R"(\www\last\target.js)", files);
    std::string catalog = R"({"catalog": [)";
    for (int i = 0; i < kEntries - 1; ++i) {
      catalog += R"({"fileName": "www/data/file)" + std::to_string(i) + R"(.js", "fileHash": ")" +
                 hash + R"("}, )";
    }
    catalog += R"({"fileName": "www/last/target.js", "fileHash": ")" + hash + R"("}]})";
    tree.AddFile(std::string(kCache) + R"(\GameData\FileCatalog.qxfc)", Compress(catalog));
    guard = std::make_unique<CacheGuard>(files, watching, game, kCache);
  }

  CallLog log;
  FakeFileTree tree;
  FakeFileSystem files{tree, log};
  FakeChangeWatching watching{tree, log};
  FakeProcesses processes{log};
  GameHandoff game{processes};
  std::unique_ptr<CacheGuard> guard;
};

Guarded& Shared() {
  static Guarded guarded;
  return guarded;
}

void BM_FirstLookUp(benchmark::State& state) {
  Guarded& guarded = Shared();
  int name = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string change = R"(www\other\missing)" + std::to_string(name++) + ".js";
    state.ResumeTiming();
    guarded.watching.RaiseChange(change);
  }
}

void BM_NoEntrySelected(benchmark::State& state) {
  Guarded& guarded = Shared();
  guarded.watching.RaiseChange(R"(www\other\missing.js)");
  for (auto _ : state) guarded.watching.RaiseChange(R"(www\other\missing.js)");
}

void BM_LastEntryHashed(benchmark::State& state) {
  Guarded& guarded = Shared();
  const std::string file = std::string(kCache) + R"(\www\last\target.js)";
  for (auto _ : state) {
    state.PauseTiming();
    guarded.tree.AddFile(file, kContent);  // a new version: no echo
    state.ResumeTiming();
    guarded.watching.RaiseChange(R"(www\last\target.js)");
  }
  if (guarded.guard->IntegrityFailed()) state.SkipWithError("the file was found changed");
}

void BM_LastEntryEcho(benchmark::State& state) {
  Guarded& guarded = Shared();
  guarded.tree.AddFile(std::string(kCache) + R"(\www\last\target.js)", kContent);
  guarded.watching.RaiseChange(R"(www\last\target.js)");  // found intact
  for (auto _ : state) guarded.watching.RaiseChange(R"(www\last\target.js)");
}

BENCHMARK(BM_FirstLookUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoEntrySelected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastEntryHashed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastEntryEcho)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
