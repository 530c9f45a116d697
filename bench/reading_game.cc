// A game for bench/guard-latency: it notes its process id and the time
// (microseconds of the system clock) in "<its own path>.read-at", reads the
// file that --read=PATH names below its --nwapp folder once, and then runs
// for ten seconds unless the launcher's guard ends it first.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::string game_data, read;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--nwapp=", 0) == 0) game_data = argument.substr(8);
    if (argument.rfind("--read=", 0) == 0) read = argument.substr(7);
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::ofstream(std::string(argv[0]) + ".read-at")
      << ::getpid() << " " << std::chrono::duration_cast<std::chrono::microseconds>(now).count()
      << std::endl;
  std::ifstream in(std::filesystem::path(game_data) / read, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::this_thread::sleep_for(std::chrono::seconds(10));
  return content.empty() ? 1 : 0;
}
