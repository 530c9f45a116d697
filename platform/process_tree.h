#ifndef PLATFORM_PROCESS_TREE_H_
#define PLATFORM_PROCESS_TREE_H_

// Ending a process tree, as rules that hold on every system. Pure rules,
// tested on any host; the process layers of platform/posix and platform/win32
// supply the processes.
//
// Which processes descend from a given one, found in a snapshot of the
// system's processes by their parent ids. A parent id is only a number: the
// parent may have ended and its id gone to a later process, which must not
// count as the parent. So a process counts as the child of a tree member only
// when it did not start before that member.
//
// When the tree is done with: a process of the tree may start another one
// between the look that finds it and its end, so a tree is ended in passes
// until one finds nothing of it running, within a time bound.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "errors/error.h"

namespace platform {

// A process of the snapshot and the id of its parent as the system gives it.
struct ProcessLink {
  std::int64_t id = 0;
  std::int64_t parent_id = 0;
};

// A process of the tree, with the time it started (in the system's own unit;
// only the order counts).
struct TreeMember {
  std::int64_t id = 0;
  std::uint64_t start_time = 0;

  friend bool operator==(const TreeMember&, const TreeMember&) = default;
};

// The start time of the process `id`; nothing when it has ended or cannot be
// asked, and then it joins no tree.
using StartTimeOf = std::function<std::optional<std::uint64_t>(std::int64_t id)>;

// Adds to `tree` (which holds at least the root) every process of `snapshot`
// that descends from one of its members, each after its parent. A process
// joins as the child of a member when its parent id is the member's id and it
// started no earlier than the member. `start_time_of` is asked only about
// processes whose parent id is a member's, at most once each.
void GrowProcessTree(std::vector<TreeMember>& tree, const std::vector<ProcessLink>& snapshot,
                     const StartTimeOf& start_time_of);

// What one pass over a tree found running.
struct TreePass {
  // Processes that still ran and were told to end.
  std::size_t ending = 0;
  // The first failure to end a running process of the tree: it could not be
  // reached, or it refused. Nothing when every running one was told to end.
  std::optional<errors::Error> refused;
};

// How long a tree is worked on, and the pause between two passes.
struct TreeEndingLimits {
  std::chrono::milliseconds bound{5000};
  std::chrono::microseconds pause{1000};
};

// Runs `pass` until a pass finds nothing of the tree running, and returns.
// Raises the pass's refusal as soon as only refusing processes still run, and
// when processes still run at the bound, the refusal if there was one, else
// an Error that tells how many still run.
void EndProcessTree(const std::function<TreePass()>& pass, const TreeEndingLimits& limits = {});

}  // namespace platform

#endif  // PLATFORM_PROCESS_TREE_H_
