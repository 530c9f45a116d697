#ifndef PLATFORM_PROGRAM_RUN_H_
#define PLATFORM_PROGRAM_RUN_H_

// For tests that run whole programs (the launcher, a stand-in game): start a
// program with its output captured and wait for its exit status. Not part of
// the launcher.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct ProgramRun {
  int exit_status = 0;  // posix: 128 + the signal when a signal ended it
  std::int64_t process_id = 0;
  std::string output;  // what it wrote to standard output
  std::string errors;  // what it wrote to standard error
};

// Runs `executable` with the argument string `arguments` (split on posix as
// the Windows C runtime would), standard input empty, standard output and
// error captured in files below `capture_folder`, in the current folder and
// environment, and waits for it to end. Nothing else of the test process is
// passed on to it. Raises an Error when it cannot be started.
ProgramRun RunProgram(const std::string& executable, const std::string& arguments,
                      const std::string& capture_folder);

// The command line the running process was started with, where the platform
// keeps one as a single text (Windows); nothing on posix.
std::optional<std::string> OwnCommandLine();

}  // namespace platform

#endif  // PLATFORM_PROGRAM_RUN_H_
