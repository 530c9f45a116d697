// Ending a process tree on posix: a shell with a child and an orphaned
// grandchild, the way a game leaves processes behind.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/main_thread.h"
#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::TempFolder;

pid_t ReadPid(const std::string& path) {
  pid_t pid = 0;
  std::ifstream(path) >> pid;
  return pid;
}

// How the child `pid` of this process ended: the signal, or -1 when it
// exited on its own.
int EndingSignal(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -2;
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(ProcessTreeKillTest, EndsTheProcessItsChildAndItsOrphans) {
  // As in the launcher: orphans below this process come to it, not to init.
  const MainThread main_thread;
  TempFolder temp;
  const std::string child = temp.Path("child"), orphan = temp.Path("orphan"),
                    ready = temp.Path("ready");
  // The subshell ends at once, which leaves its sleep an orphan.
  const std::string script = "sleep 60 & echo $! > " + child + "; (sleep 60 & echo $! > " + orphan +
                             "); echo > " + ready + "; wait";
  Processes& processes = SystemPlatform();
  const std::unique_ptr<Process> shell = processes.StartProcess("/bin/sh", "-c \"" + script + "\"");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(ready) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(ready));

  // Ended while another thread waits for it, as the launcher's road does.
  std::thread waiter([&] { shell->Wait(); });
  processes.KillProcessTree(*shell);
  waiter.join();
  // Both sleeps are this process's children by now (the shell's ended), so
  // how they ended can be asked.
  EXPECT_EQ(EndingSignal(ReadPid(child)), SIGKILL);
  EXPECT_EQ(EndingSignal(ReadPid(orphan)), SIGKILL);

  // A tree that has ended already is no error.
  EXPECT_NO_THROW(processes.KillProcessTree(*shell));
}

}  // namespace
}  // namespace platform
