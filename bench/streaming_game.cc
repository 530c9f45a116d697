// A game for bench/guard-load that keeps the cache guard busy. Arguments (the
// launcher adds --nwapp=FOLDER and --rqId=ID; paths are below FOLDER):
//   --stream=PATH        read PATH from start to end in 64 KiB reads, again and
//                        again, while the game runs;
//   --flood=FOLDER       read every file in FOLDER whole, again and again, on
//                        eight threads;
//   --seconds=N          run N seconds, then write "<own path>.result":
//                        "seconds S", "streamed BYTES" and "launcher_cpu C",
//                        the CPU seconds that the launcher (process ID) spent
//                        meanwhile, and end;
//   --tamper=PATH        after --tamper-after-ms=N milliseconds (default
//                        1000), note the process id and the time
//                        (microseconds of the system clock) in
//                        "<own path>.read-at" and read PATH once.
// A guard that catches the tampered read ends the game before --seconds.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/folder_listing.h"

namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

std::string Value(const std::string& argument, const std::string& key) {
  return argument.rfind(key, 0) == 0 ? argument.substr(key.size()) : std::string();
}

// Reads the file whole in reads of `block` bytes; the bytes read.
std::uint64_t ReadWhole(const std::string& path, std::vector<char>& block) {
  const platform::posix::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return 0;
  std::uint64_t total = 0;
  for (ssize_t n; (n = ::read(fd.get(), block.data(), block.size())) > 0;) total += n;
  return total;
}

// The CPU seconds that process `id` has spent, all its threads.
double CpuSeconds(const std::string& id) {
  std::ifstream in("/proc/" + id + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  std::uint64_t utime = 0, stime = 0;
  // Fields 14 and 15 of the line are the 12th and 13th after the name.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double MicrosecondsNow() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

}  // namespace

int main(int argc, char** argv) {
  std::string game_data, launcher, stream, flood, tamper;
  int seconds = 10, tamper_after_ms = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (auto v = Value(argument, "--nwapp="); !v.empty()) game_data = v;
    if (auto v = Value(argument, "--rqId="); !v.empty()) launcher = v;
    if (auto v = Value(argument, "--stream="); !v.empty()) stream = v;
    if (auto v = Value(argument, "--flood="); !v.empty()) flood = v;
    if (auto v = Value(argument, "--tamper="); !v.empty()) tamper = v;
    if (auto v = Value(argument, "--seconds="); !v.empty()) seconds = std::stoi(v);
    if (auto v = Value(argument, "--tamper-after-ms="); !v.empty()) tamper_after_ms = std::stoi(v);
  }
  const std::string own = argv[0];
  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> streamed{0};
  std::vector<std::thread> readers;
  if (!stream.empty()) {
    readers.emplace_back([&] {
      std::vector<char> block(kBlockBytes);
      while (!done) streamed += ReadWhole(game_data + "/" + stream, block);
    });
  }
  std::vector<std::string> files;  // of the flood
  if (!flood.empty()) {
    const std::string folder = game_data + "/" + flood;
    if (const platform::posix::FolderListing listing = platform::posix::OpenListing(folder)) {
      while (const dirent* entry = ::readdir(listing.get())) {
        if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
      }
    }
    for (int t = 0; t < 8; ++t) {
      readers.emplace_back([&, t] {
        std::vector<char> block(kBlockBytes);
        for (std::size_t i = static_cast<std::size_t>(t) * 250; !done; ++i) {
          ReadWhole(files[i % files.size()], block);
        }
      });
    }
  }

  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = launcher.empty() ? 0 : CpuSeconds(launcher);
  if (!tamper.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(tamper_after_ms));
    std::ofstream(own + ".read-at")
        << ::getpid() << " " << static_cast<std::uint64_t>(MicrosecondsNow()) << std::endl;
    std::vector<char> block(kBlockBytes);
    ReadWhole(game_data + "/" + tamper, block);
  }
  std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
  const double cpu_end = launcher.empty() ? 0 : CpuSeconds(launcher);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  for (std::thread& reader : readers) reader.join();
  std::ofstream(own + ".result") << "seconds " << elapsed << "\nstreamed " << streamed
                                 << "\nlauncher_cpu " << cpu_end - cpu_start << "\n";
  return 0;
}
