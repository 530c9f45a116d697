// A stand-in for the game, for end-to-end tests and the demo. It prints the
// arguments it received, and the manifest's ExtraArgs steer it:
//   --record        write what it saw to "<its own path>.record" when it ends:
//                   one "arg <value>" line per argument, "game-data yes|no"
//                   (whether the --nwapp= folder exists), on posix one
//                   "descriptor <n>" line per inherited descriptor beyond the
//                   standard three, and "done"; and, as soon as it has
//                   started (and started its copy), an empty
//                   "<record>.running";
//   --sleep-ms=N    run for N milliseconds before ending;
//   --spawn-child   start a copy of itself that outlives it: the copy waits
//                   for "<record>.release" to appear, then writes
//                   "<record>.child";
//   --spawn-orphan  start a copy of itself that starts another one and ends
//                   at once; the other one, whose parent has ended, waits for
//                   "<record>.orphan.release", then writes
//                   "<record>.orphan.child";
//   --read=PATH     read the whole file PATH (relative to the --nwapp folder),
//                   after starting the copy and before sleeping; each read is
//                   first noted as a "read PATH" line in "<record>.reads";
//   --read-pause-ms=N  pause N milliseconds between two reads;
//   --exit=N        end with status N.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/program_run.h"

namespace {

namespace fs = std::filesystem;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

int RunChild(const std::string& record) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(record + ".release") && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ofstream(record + ".child") << "child done\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string record = std::string(argv[0]) + ".record";
  if (arguments.size() == 2 && arguments[0] == "--child") return RunChild(arguments[1]);
  if (arguments.size() == 2 && arguments[0] == "--middle") {
    platform::SystemPlatform().processes.StartProcess(argv[0],
                                                      "--child \"" + arguments[1] + ".orphan\"");
    return 0;
  }

  std::cout << "stand-in game started with " << arguments.size() << " arguments:\n";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::cout << "  [" << i + 1 << "] " << arguments[i] << "\n";
  }
  std::cout.flush();

  bool write_record = false;
  int sleep_ms = 0;
  int read_pause_ms = 0;
  int exit_status = 0;
  std::string game_data;
  std::vector<std::string> reads;
  for (const std::string& argument : arguments) {
    if (StartsWith(argument, "--read=")) reads.push_back(argument.substr(7));
    if (argument == "--record") write_record = true;
    if (StartsWith(argument, "--sleep-ms=")) sleep_ms = std::stoi(argument.substr(11));
    if (StartsWith(argument, "--read-pause-ms=")) read_pause_ms = std::stoi(argument.substr(16));
    if (StartsWith(argument, "--exit=")) exit_status = std::stoi(argument.substr(7));
    if (StartsWith(argument, "--nwapp=")) game_data = argument.substr(8);
    if (argument == "--spawn-child") {
      platform::SystemPlatform().processes.StartProcess(argv[0], "--child \"" + record + "\"");
    }
    if (argument == "--spawn-orphan") {
      platform::SystemPlatform()
          .processes.StartProcess(argv[0], "--middle \"" + record + "\"")
          ->Wait();
    }
  }
  if (write_record) std::ofstream(record + ".running").flush();
  for (const std::string& path : reads) {
    if (&path != &reads.front()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(read_pause_ms));
    }
    std::ofstream(record + ".reads", std::ios::app) << "read " << path << std::endl;
    std::ifstream in(fs::path(game_data) / fs::path(path), std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));

  if (write_record) {
    // Looked at before the record itself takes a descriptor.
    std::vector<int> descriptors;
    if (platform::HostPathStyle() == platform::PathStyle::kPosix) {
      for (int fd = 3; fd < 256; ++fd) {
        if (fs::exists(fs::symlink_status("/proc/self/fd/" + std::to_string(fd)))) {
          descriptors.push_back(fd);
        }
      }
    }
    std::ofstream out(record, std::ios::binary);
    if (const auto command_line = platform::OwnCommandLine())
      out << "command-line " << *command_line << "\n";
    for (const std::string& argument : arguments) out << "arg " << argument << "\n";
    out << "game-data " << (!game_data.empty() && fs::is_directory(game_data) ? "yes" : "no")
        << "\n";
    for (const int fd : descriptors) out << "descriptor " << fd << "\n";
    out << "done\n";
  }
  return exit_status;
}
