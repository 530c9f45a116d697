#include "platform/process_tree.h"

#include <set>
#include <string>
#include <thread>

namespace platform {

void GrowProcessTree(std::vector<TreeMember>& tree, const std::vector<ProcessLink>& snapshot,
                     const StartTimeOf& start_time_of) {
  std::set<std::int64_t> members;
  for (const TreeMember& member : tree) members.insert(member.id);
  std::set<std::int64_t> asked;
  // `tree` grows while it is walked: a member added here has its own
  // children looked for when the walk reaches it.
  for (std::size_t next = 0; next < tree.size(); ++next) {
    const TreeMember parent = tree[next];
    for (const ProcessLink& link : snapshot) {
      // Some systems report a process as its own parent (Windows' idle
      // process has id 0 and parent 0).
      if (link.parent_id != parent.id || link.id == link.parent_id) continue;
      if (members.count(link.id) != 0 || !asked.insert(link.id).second) continue;
      const std::optional<std::uint64_t> start = start_time_of(link.id);
      if (!start || *start < parent.start_time) continue;
      tree.push_back({link.id, *start});
      members.insert(link.id);
    }
  }
}

void EndProcessTree(const std::function<TreePass()>& pass, const TreeEndingLimits& limits) {
  const auto deadline = std::chrono::steady_clock::now() + limits.bound;
  for (;;) {
    TreePass found = pass();
    if (found.ending == 0) {
      if (found.refused) throw *found.refused;
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (found.refused) throw *found.refused;
      throw errors::Error(errors::ErrorKind::kPlatform, std::to_string(found.ending) +
                                                            " processes of the tree still run " +
                                                            std::to_string(limits.bound.count()) +
                                                            " ms after they were told to end");
    }
    std::this_thread::sleep_for(limits.pause);
  }
}

}  // namespace platform
