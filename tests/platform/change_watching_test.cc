// The system's change watch on a real folder tree, and item versions. Runs
// natively and under Wine; Wine reports changes only for writes, and only for
// items directly in the watched folder, so there an access is made by writing
// and the cases below the top level are posix matters.

#include "platform/change_watching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::TempFolder;

const bool kWindows = HostPathStyle() == PathStyle::kWindows;
const char kSeparator = Separator(HostPathStyle());

// An access that the host's watch reports: a read, or under Wine a write.
void Access(const std::string& path) {
  if (kWindows) {
    std::ofstream(fs::path(path), std::ios::binary | std::ios::app) << "x";
  } else {
    std::ifstream in{fs::path(path), std::ios::binary};
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
}

// Keeps what the handler was handed.
class Recorder {
 public:
  ChangeHandler Handler() {
    return [this](const ChangeEvent& event) {
      const std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }

  // Accesses `path` until a change of `relative_path` is reported, for at
  // most ten seconds (a watch on a folder just made may take a moment).
  // The first such event, or none.
  std::optional<ChangeEvent> AccessUntilReported(const std::string& path,
                                                 const std::string& relative_path) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock lock(mutex_);
    while (std::chrono::steady_clock::now() < give_up) {
      for (const ChangeEvent& event : events_) {
        if (event.relative_path == relative_path) return event;
      }
      lock.unlock();
      if (!path.empty()) Access(path);
      lock.lock();
      changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }

  std::size_t Count() {
    const std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ChangeEvent> events_;
};

class ChangeWatchingTest : public ::testing::Test {
 protected:
  const Platform& system_ = SystemPlatform();
  TempFolder temp_;
  const std::string cache_ = temp_.MakeFolder("cache");
};

TEST_F(ChangeWatchingTest, ReportsAccessesAllOverTheTree) {
  const std::string top = temp_.Write("cache/top.txt", "t");
  const std::string deep = temp_.Write("cache/sub/deep/b.txt", "b");
  Recorder recorder;
  // Given with a trailing '/': the full paths get no second separator.
  const auto watch = system_.change_watching.WatchLastAccess(cache_ + "/", recorder.Handler());

  const std::optional<ChangeEvent> top_event = recorder.AccessUntilReported(top, "top.txt");
  ASSERT_TRUE(top_event);
  EXPECT_EQ(top_event->full_path, cache_ + "/top.txt");

  if (kWindows) GTEST_SKIP() << "Wine reports nothing below the top level";
  const std::optional<ChangeEvent> deep_event =
      recorder.AccessUntilReported(deep, "sub/deep/b.txt");
  ASSERT_TRUE(deep_event);
  EXPECT_EQ(deep_event->full_path, cache_ + "/sub/deep/b.txt");

  // A folder's listing is an access of the folder.
  for (const auto& item : fs::directory_iterator(temp_.Path("cache/sub"))) (void)item;
  EXPECT_TRUE(recorder.AccessUntilReported("", "sub"));

  // Folders made, or moved in, after the watch began are watched as well.
  const std::string later = temp_.Write("cache/later/inner/c.txt", "c");
  EXPECT_TRUE(recorder.AccessUntilReported(later, "later/inner/c.txt"));
  temp_.Write("outside/moved/d.txt", "d");
  fs::rename(temp_.Path("outside/moved"), temp_.Path("cache/sub/moved"));
  EXPECT_TRUE(recorder.AccessUntilReported(temp_.Path("cache/sub/moved/d.txt"), "sub/moved/d.txt"));
  // Moved within the tree: reported under its new name.
  fs::rename(temp_.Path("cache/sub/deep"), temp_.Path("cache/renamed"));
  EXPECT_TRUE(recorder.AccessUntilReported(temp_.Path("cache/renamed/b.txt"), "renamed/b.txt"));
}

TEST_F(ChangeWatchingTest, StopWaitsForAHandlerInProgressAndEndsTheCalls) {
  const std::string file = temp_.Write("cache/a.txt", "a");
  std::atomic<int> entered{0};
  std::atomic<bool> left{false};
  std::atomic<bool> release{false};
  const auto watch = system_.change_watching.WatchLastAccess(cache_, [&](const ChangeEvent&) {
    if (entered++ > 0) return;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    left = true;
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (entered == 0 && std::chrono::steady_clock::now() < give_up) {
    Access(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(entered, 0);

  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release = true;
  });
  watch->Stop();
  EXPECT_TRUE(left) << "Stop returned while the handler was still running";
  releaser.join();

  const int calls = entered;
  Access(file);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(entered, calls) << "a handler ran after Stop";
  watch->Stop();  // a second stop does nothing
}

// Accesses that pile up while the handler works come as one batch, which
// hands over each item once, however often and in whatever order the items
// were read.
TEST_F(ChangeWatchingTest, ABatchHandsOverEachItemOnce) {
  if (kWindows) GTEST_SKIP() << "Wine reports no reads";
  const std::string a = temp_.Write("cache/a.txt", "a");
  const std::string b = temp_.Write("cache/b.txt", "b");
  const std::string first = temp_.Write("cache/first.txt", "f");
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> handed;
  bool release = false;
  const auto watch = system_.change_watching.WatchLastAccess(cache_, [&](const ChangeEvent& event) {
    std::unique_lock lock(mutex);
    handed.push_back(event.relative_path);
    changed.notify_all();
    if (event.relative_path == "first.txt") changed.wait(lock, [&] { return release; });
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  {
    std::unique_lock lock(mutex);
    while (handed.empty() && std::chrono::steady_clock::now() < give_up) {
      lock.unlock();
      Access(first);
      lock.lock();
      changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    ASSERT_EQ(handed, std::vector<std::string>{"first.txt"});
  }
  // Read in turns, so that the kernel merges none of them.
  for (int i = 0; i < 50; ++i) {
    Access(a);
    Access(b);
  }
  {
    std::unique_lock lock(mutex);
    release = true;
    changed.notify_all();
    changed.wait_until(lock, give_up, [&] { return handed.size() >= 3; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  watch->Stop();
  // The accesses of first.txt that came after the one handed over may come
  // before the others, once.
  std::vector<std::string> rest(handed.begin() + 1, handed.end());
  std::erase(rest, "first.txt");
  EXPECT_EQ(rest, (std::vector<std::string>{"a.txt", "b.txt"}));
}

// When the kernel's queue of changes overflows, the changes beyond it are
// lost; the files read meanwhile are then found by their access times.
TEST_F(ChangeWatchingTest, ReadsLostToAFullQueueAreFoundByTheirAccessTimes) {
  if (kWindows) GTEST_SKIP() << "Wine reports no reads";
  const std::string a = temp_.Write("cache/a.txt", "a");
  const std::string b = temp_.Write("cache/b.txt", "b");
  const std::string lost = temp_.Write("cache/sub/lost.txt", "l");
  temp_.Write("cache/unread.txt", "u");
  std::size_t queue = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue;
  // Past the clock tick of the files' times: they were not read while watched.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> handed;
  bool release = false;
  const auto watch = system_.change_watching.WatchLastAccess(cache_, [&](const ChangeEvent& event) {
    std::unique_lock lock(mutex);
    handed.push_back(event.relative_path);
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  {
    std::unique_lock lock(mutex);
    while (handed.empty() && std::chrono::steady_clock::now() < give_up) {
      lock.unlock();
      Access(a);
      lock.lock();
      changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(handed.empty());
  }
  // While the handler holds on, the queue fills up (reads in turns, which the
  // kernel does not merge), and the next read is lost.
  for (std::size_t i = 0; i < queue / 2 + 1000; ++i) {
    Access(a);
    Access(b);
  }
  Access(lost);
  {
    std::unique_lock lock(mutex);
    release = true;
    changed.notify_all();
    changed.wait_until(lock, give_up, [&] {
      return std::find(handed.begin(), handed.end(), "sub/lost.txt") != handed.end();
    });
  }
  watch->Stop();
  EXPECT_NE(std::find(handed.begin(), handed.end(), "sub/lost.txt"), handed.end());
  EXPECT_EQ(std::find(handed.begin(), handed.end(), "unread.txt"), handed.end());
}

TEST_F(ChangeWatchingTest, AFolderThatCannotBeWatchedIsAnError) {
  try {
    system_.change_watching.WatchLastAccess(temp_.Path("missing"), [](const ChangeEvent&) {});
    ADD_FAILURE() << "no error";
  } catch (const errors::Error& error) {
    EXPECT_TRUE(error.kind() == errors::ErrorKind::kFileNotFound ||
                error.kind() == errors::ErrorKind::kPathNotFound)
        << error.kind();
  }
}

TEST_F(ChangeWatchingTest, AVersionChangesWithAWriteButNotWithARead) {
  const std::string file = temp_.Write("cache/a.txt", "same size");
  const std::optional<ItemVersion> before = system_.change_watching.VersionOf(file);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->kind, ItemVersion::Kind::kFile);
  EXPECT_EQ(before->size, 9u);

  std::ifstream(fs::path(file)).get();
  EXPECT_EQ(system_.change_watching.VersionOf(file), before);

  // Past the file system's time granularity, the same number of bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  temp_.Write("cache/a.txt", "SAME SIZE");
  const std::optional<ItemVersion> after = system_.change_watching.VersionOf(file);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->size, 9u);

  EXPECT_EQ(system_.change_watching.VersionOf(cache_ + kSeparator)->kind,
            ItemVersion::Kind::kFolder);
  EXPECT_EQ(system_.change_watching.VersionOf(temp_.Path("cache/missing.txt")), std::nullopt);
  EXPECT_EQ(system_.change_watching.VersionOf(""), std::nullopt);
}

// A version is settled (a later write must show in it) only where writers
// cannot set its times, and only once its change lies a while back.
TEST_F(ChangeWatchingTest, AVersionSettlesOnlyWhereWritersCannotHideAWrite) {
  const std::string file = temp_.Write("cache/a.txt", "a");
  EXPECT_FALSE(system_.change_watching.VersionOf(file)->settled) << "just written";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const std::optional<ItemVersion> later = system_.change_watching.VersionOf(file);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->settled, !kWindows);
  temp_.Write("cache/a.txt", "b");
  EXPECT_FALSE(system_.change_watching.VersionOf(file)->settled) << "written again";
}

}  // namespace
}  // namespace platform
