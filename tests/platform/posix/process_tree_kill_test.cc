// Ending a process tree on posix, with the shapes of trees that games leave
// (tests/platform/posix/tree_game.cc). This process is a child subreaper, as
// the launcher is, and kills while another thread waits for the game, as the
// launcher's road does.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/main_thread.h"
#include "platform/platform.h"
#include "platform/posix/descriptor.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::TempFolder;

// What the file holds; what could be read of it when the process it
// describes ends meanwhile.
std::string ReadWhole(const fs::path& path) {
  std::string text;
  const platform::posix::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return text;
  char buffer[4096];
  for (ssize_t size; (size = ::read(fd.get(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(size));
  }
  return text;
}

struct Stat {
  char state = '?';
  long parent = 0;
};

std::optional<Stat> StatOf(const fs::path& process) {
  const std::string text = ReadWhole(process / "stat");
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 4 >= text.size()) return std::nullopt;
  return Stat{text[name_end + 2], std::strtol(text.c_str() + name_end + 4, nullptr, 10)};
}

// Calls `found` with the /proc folder and the state of every process.
template <class Found>
void ForEachProcess(Found found) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (const std::optional<Stat> stat = StatOf(entry.path())) found(entry.path(), *stat);
  }
}

// The processes whose command line holds `tag` and that have not ended.
int Survivors(const std::string& tag) {
  int survivors = 0;
  ForEachProcess([&](const fs::path& process, const Stat& stat) {
    if (stat.state != 'Z' && ReadWhole(process / "cmdline").find(tag) != std::string::npos) {
      ++survivors;
    }
  });
  return survivors;
}

// The children of this process that have ended and were not reaped.
int Zombies() {
  int zombies = 0;
  ForEachProcess([&](const fs::path&, const Stat& stat) {
    if (stat.parent == ::getpid() && stat.state == 'Z') ++zombies;
  });
  return zombies;
}

TEST(ProcessTreeKillTest, EndsEveryShapeOfTreeCompletely) {
  struct Case {
    const char* shape;
    bool quiet;  // nothing of the tree ends by itself once it stands
    bool game_ends = false;
  };
  const Case cases[] = {
      {"three-levels", true},
      {"setsid-double-fork", true},
      {"ignoring-signals", true},
      {"wide", true},
      {"fork-chain", false},
      {"double-forked-helpers", true},
      {"ends-by-itself", false, /*game_ends=*/true},
  };
  const MainThread main_thread;  // a child subreaper, as the launcher is
  Processes& processes = SystemPlatform().processes;
  TempFolder temp;
  for (const Case& c : cases) {
    const std::string ready = temp.Path(std::string(c.shape) + ".ready");
    const std::string tag = "tree-" + std::to_string(::getpid()) + "-" + c.shape;
    const std::unique_ptr<Process> game =
        processes.StartProcess(TREE_GAME, std::string(c.shape) + " " + ready + " " + tag);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(ready) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(ready)) << c.shape;
    if (c.quiet) {
      EXPECT_EQ(Zombies(), 0) << c.shape << ": orphans left unreaped";
    }

    std::thread waiter([&] { game->Wait(); });
    if (c.game_ends) waiter.join();
    EXPECT_NO_THROW(processes.KillProcessTree(*game)) << c.shape;
    if (waiter.joinable()) waiter.join();
    EXPECT_EQ(Survivors(tag), 0) << c.shape;

    // A tree that has ended is no error.
    EXPECT_NO_THROW(processes.KillProcessTree(*game)) << c.shape;
  }
}

}  // namespace
}  // namespace platform
