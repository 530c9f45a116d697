#ifndef LAUNCHER_CACHE_GUARD_H_
#define LAUNCHER_CACHE_GUARD_H_

// The cache-integrity guard that the road sets up before it starts the game
// when the manifest keeps the cache (AutoClearCache off) or asks for strict
// integrity.

#include <string>

namespace launcher {

class Program;

class CacheGuard {
 public:
  // On the main thread, before the game starts: reads the cache's file
  // catalog (GameData/FileCatalog.qxfc below `cache_folder`) into the
  // program's CacheCatalog. A missing or malformed catalog is raised.
  static void SetUp(Program& program, const std::string& cache_folder);
};

}  // namespace launcher

#endif  // LAUNCHER_CACHE_GUARD_H_
