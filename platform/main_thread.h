#ifndef PLATFORM_MAIN_THREAD_H_
#define PLATFORM_MAIN_THREAD_H_

namespace platform {

// Prepares the process's main thread before the program proper runs, and
// undoes it when the object goes. Windows: joins the multithreaded COM
// apartment (which the packaged-application queries need), and turns a crash
// into one line on standard error and a non-zero exit instead of an error
// dialog. Posix: makes the process a child subreaper, so that processes
// whose parent ended below it are handed to it rather than to init (see
// Processes::KillProcessTree), and reaped by it (Processes::StartProcess).
// Raises an Error when the set-up fails.
class MainThread {
 public:
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

 private:
  [[maybe_unused]] bool joined_apartment_ = false;  // Windows only
};

}  // namespace platform

#endif  // PLATFORM_MAIN_THREAD_H_
