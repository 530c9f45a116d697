#ifndef PLATFORM_FAKE_PROCESS_H_
#define PLATFORM_FAKE_PROCESS_H_

// A table of started processes, and the running process as set. Records
// "OwnProcessId", "OwnProcessName", "StartProcess <executable> |
// <arguments>", "Wait <id>" and "KillProcessTree <id>".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/fake/call_log.h"
#include "platform/paths.h"
#include "platform/processes.h"

namespace platform::fake {

struct StartedProcess {
  std::string executable;
  std::string arguments;
};

class FakeProcesses final : public Processes {
 public:
  // A launcher named "run", process 4242; processes it starts get the ids
  // 1001, 1002, ... Executables end in ".exe", or in nothing on posix.
  explicit FakeProcesses(CallLog& log, PathStyle style = PathStyle::kWindows);

  std::int64_t process_id = 4242;
  // No value: OwnProcessName() raises.
  std::optional<std::string> process_name = "run";
  std::string executable_extension;
  // Set: StartProcess raises it. Otherwise it yields a process unless
  // `start_yields_process` is false.
  std::optional<errors::Error> start_failure;
  bool start_yields_process = true;
  // Runs while the road waits for a started process ("the game runs").
  std::function<void()> while_waiting;
  // Runs inside StartProcess once the process exists, before the start
  // returns to the caller.
  std::function<void()> while_starting;
  // Set: KillProcessTree raises it (after recording the call).
  std::optional<errors::Error> kill_failure;

  // What was started, in order.
  const std::vector<StartedProcess>& started() const { return started_; }

  std::int64_t OwnProcessId() override;
  std::string OwnProcessName() override;
  std::string ExecutableExtension() const override { return executable_extension; }
  std::unique_ptr<Process> StartProcess(const std::string& executable,
                                        const std::string& arguments) override;
  void KillProcessTree(Process& process) override;

 private:
  CallLog& log_;
  std::vector<StartedProcess> started_;
  std::int64_t next_process_id_ = 1001;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_PROCESS_H_
