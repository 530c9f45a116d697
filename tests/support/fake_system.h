#ifndef TESTS_SUPPORT_FAKE_SYSTEM_H_
#define TESTS_SUPPORT_FAKE_SYSTEM_H_

// The whole in-memory system, for tests that run the launch road: one double
// of each concern over one file tree, every call in one log, and the
// Platform that hands them to the road. Tests of a single concern take that
// double alone.

#include "platform/fake/call_log.h"
#include "platform/fake/change_watching.h"
#include "platform/fake/console.h"
#include "platform/fake/file_system.h"
#include "platform/fake/file_tree.h"
#include "platform/fake/folder_identity.h"
#include "platform/fake/folders.h"
#include "platform/fake/package_identity.h"
#include "platform/fake/process.h"
#include "platform/fake/tree_deletion.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace testing::support {

struct FakeSystem {
  explicit FakeSystem(platform::PathStyle style = platform::PathStyle::kWindows)
      : tree(style), folders(log, style), processes(log, style) {}
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;

  platform::fake::CallLog log;
  platform::fake::FakeFileTree tree;
  platform::fake::FakeFileSystem files{tree, log};
  platform::fake::FakeFolders folders;
  platform::fake::FakeFolderIdentities folder_identities{tree, log};
  platform::fake::FakeFolderTrees folder_trees{tree, log};
  platform::fake::FakeProcesses processes;
  platform::fake::FakeConsole console{log};
  platform::fake::FakePackageIdentity package_identity{log};
  platform::fake::FakeChangeWatching change_watching{tree, log};
  const platform::Platform platform{files,     folders, folder_identities, folder_trees,
                                    processes, console, package_identity,  change_watching};
};

}  // namespace testing::support

#endif  // TESTS_SUPPORT_FAKE_SYSTEM_H_
