/*
 * Plays process control. StartProcess records the call, refuses a NUL in the executable, raises
 * start_failure when it is set, and appends to started_. Unless this is turned off, it then hands
 * out a FakeProcess with the next id, and it runs while_starting last. A FakeProcess's Wait
 * records the wait and runs the table's while_waiting hook. KillProcessTree only records the call
 * and raises kill_failure when it is set.
 */
#include "platform/fake/process.h"

namespace platform::fake {
namespace {

class FakeProcess final : public Process {
 public:
  FakeProcess(std::int64_t id, CallLog& log, const std::function<void()>& while_waiting)
      : id_(id), log_(log), while_waiting_(while_waiting) {}
  std::int64_t Id() const override { return id_; }
  void Wait() override {
    log_.Record("Wait " + std::to_string(id_));
    if (while_waiting_) while_waiting_();
  }

 private:
  std::int64_t id_;
  CallLog& log_;
  // The table's `while_waiting`, read when the wait begins.
  const std::function<void()>& while_waiting_;
};

}  // namespace

FakeProcesses::FakeProcesses(CallLog& log, PathStyle style)
    : executable_extension(style == PathStyle::kWindows ? ".exe" : ""), log_(log) {}

std::int64_t FakeProcesses::OwnProcessId() {
  log_.Record("OwnProcessId");
  return process_id;
}

std::string FakeProcesses::OwnProcessName() {
  log_.Record("OwnProcessName");
  if (!process_name) throw errors::Error(errors::ErrorKind::kPlatform, "no process name");
  return *process_name;
}

std::unique_ptr<Process> FakeProcesses::StartProcess(const std::string& executable,
                                                     const std::string& arguments) {
  log_.Record("StartProcess " + executable + " | " + arguments);
  RefuseNul(executable);
  // Raised after the record and the NUL check but before started_ grows, so a failed start shows
  // in the log and not in started().
  if (start_failure) throw *start_failure;
  started_.push_back({executable, arguments});
  std::unique_ptr<Process> process;
  if (start_yields_process) {
    // Ids advance only when a process is handed out: 1001, then 1002. When start_yields_process is
    // false, the result is null and no id is used.
    process = std::make_unique<FakeProcess>(next_process_id_++, log_, while_waiting);
  }
  // The hook runs after started_ holds the entry, so it already sees this start in started().
  if (while_starting) while_starting();
  return process;
}

void FakeProcesses::KillProcessTree(Process& process) {
  log_.Record("KillProcessTree " + std::to_string(process.Id()));
  if (kill_failure) throw *kill_failure;
}

}  // namespace platform::fake
