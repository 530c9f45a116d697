// A game for the posix tree-kill tests: it grows a tree of processes of one
// shape, creates READY when the shape stands, and then runs until it is
// killed (but for the shape that ends by itself). Every process of the tree
// is a fork of it, so each carries TAG in its command line, by which the test
// finds survivors.
//
// Usage: tree_game SHAPE READY TAG
//   three-levels           a child and a grandchild
//   setsid-double-fork     a grandchild in a session of its own, whose parent
//                          ended at once
//   ignoring-signals       three children that ignore every signal they can
//   wide                   1000 children
//   fork-chain             a process that forks and ends every 50 us
//   double-forked-helpers  100 helpers whose parents ended; half of them end
//                          after 20 ms, the others run on
//   ends-by-itself         three children run on after the game has ended

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/posix/descriptor.h"

namespace {

// Creates the file `path` when it is not there.
void Touch(const char* path) {
  const platform::posix::Descriptor created(::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
}

[[noreturn]] void RunForever() {
  for (;;) ::pause();
}

// Forks a process that runs `body` and never returns; returns its id.
template <class Body>
pid_t Fork(Body body) {
  const pid_t pid = ::fork();
  if (pid < 0) std::_Exit(3);
  if (pid == 0) {
    body();
    std::_Exit(0);
  }
  return pid;
}

// A grandchild that runs `body`, whose parent ends at once; it is handed to
// the nearest subreaper above.
template <class Body>
void DoubleFork(Body body, bool new_session) {
  const pid_t middle = Fork([&] {
    if (new_session) ::setsid();
    Fork(body);
  });
  ::waitpid(middle, nullptr, 0);
}

void IgnoreSignals() {
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_IGN);
}

void Pause(std::chrono::microseconds time) { std::this_thread::sleep_for(time); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string shape = argv[1];
  const char* const ready = argv[2];
  using std::chrono::milliseconds;

  if (shape == "three-levels") {
    Fork([] {
      Fork(RunForever);
      RunForever();
    });
  } else if (shape == "setsid-double-fork") {
    DoubleFork(RunForever, /*new_session=*/true);
  } else if (shape == "ignoring-signals") {
    IgnoreSignals();
    for (int i = 0; i < 3; ++i) Fork(RunForever);
  } else if (shape == "wide") {
    for (int i = 0; i < 1000; ++i) Fork(RunForever);
  } else if (shape == "fork-chain") {
    Fork([] {
      for (;;) {
        Pause(std::chrono::microseconds(50));
        const pid_t next = ::fork();
        if (next != 0) std::_Exit(0);  // the parent ends, the child goes on
      }
    });
    Pause(milliseconds(50));
  } else if (shape == "double-forked-helpers") {
    for (int i = 0; i < 100; ++i) {
      if (i % 2 == 0) {
        DoubleFork([] { Pause(milliseconds(20)); }, /*new_session=*/false);
      } else {
        DoubleFork(RunForever, /*new_session=*/false);
      }
    }
    // Long after the short-lived helpers ended.
    Pause(milliseconds(300));
  } else if (shape == "ends-by-itself") {
    for (int i = 0; i < 3; ++i) Fork(RunForever);
  } else {
    return 2;
  }
  Touch(ready);
  if (shape == "ends-by-itself") return 0;
  RunForever();
}
