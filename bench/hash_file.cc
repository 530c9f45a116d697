// Prints the file hash of the file given, for bench/hash-file; with
// --simd-degree, prints how many chunks BLAKE3 hashes at once on this CPU
// (16: AVX-512, 8: AVX2, 4: SSE4.1 or SSE2, 1: portable).

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "manifest/file_hasher.h"

// Chosen at run time by the BLAKE3 library's dispatcher; not in its public
// header, but exported.
extern "C" std::size_t blake3_simd_degree(void);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE | --simd-degree\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "--simd-degree") == 0) {
    std::printf("%zu\n", blake3_simd_degree());
    return 0;
  }
  try {
    std::printf("%s\n", Pellmor::TessaryCommon::FileHasher::ComputeFileHash(argv[1]).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
