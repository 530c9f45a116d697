#ifndef PLATFORM_PROCESS_TREE_H_
#define PLATFORM_PROCESS_TREE_H_

// Which processes descend from a given one, found in a snapshot of the
// system's processes by their parent ids. A parent id is only a number: the
// parent may have ended and its id gone to a later process, which must not
// count as the parent. So a process counts as the child of a tree member only
// when it did not start before that member. Pure rules, tested on any host;
// the process layers of platform/posix and platform/win32 supply the snapshot
// and the start times.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

}  // namespace platform

#endif  // PLATFORM_PROCESS_TREE_H_
