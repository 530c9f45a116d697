/*
 * Runs a program for tests with standard input from /dev/null and standard output and error
 * redirected to two files in the capture folder, then waits for it and reads both files back. The
 * spawn file actions set up descriptors 0 to 2 in the child and close every higher one.
 */
#include "platform/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/posix/errno_error.h"
#include "platform/posix/spawn_arguments.h"

extern char** environ;

namespace platform {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Owns a posix_spawn_file_actions_t: it is initialised on construction and destroyed on scope
// exit, and copying is forbidden so it is destroyed only once.
class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ProgramRun RunProgram(const std::string& executable, const std::string& arguments,
                      const std::string& capture_folder) {
  const std::string output_path = capture_folder + "/output.txt";
  const std::string errors_path = capture_folder + "/errors.txt";
  FileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), 1, output_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn_file_actions_addopen(actions.get(), 2, errors_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Whatever the test process holds open stays with it.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);

  // Holds the strings that argv() points into, so it must outlive the posix_spawn call.
  const posix::SpawnArguments argv(executable, arguments);
  pid_t pid = 0;
  const int err =
      ::posix_spawn(&pid, executable.c_str(), actions.get(), nullptr, argv.argv(), environ);
  if (err != 0) posix::ThrowErrno(err, "cannot start '" + executable + "'");
  int status = 0;
  // A wait interrupted by a signal (EINTR) is retried; any other failure raises an error.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) posix::ThrowErrno(errno, "cannot wait for '" + executable + "'");
  }
  ProgramRun run;
  run.process_id = pid;
  // A signal ending the process maps to 128 plus its number, so signal 9 gives 137.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = ReadWhole(output_path);
  run.errors = ReadWhole(errors_path);
  return run;
}

std::optional<std::string> OwnCommandLine() { return std::nullopt; }

}  // namespace platform
