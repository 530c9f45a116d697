#include "platform/process_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "errors/error.h"

namespace platform {
namespace {

// A snapshot with start times; the ids in `ended` have none to give.
struct Processes {
  std::vector<ProcessLink> links;
  std::map<std::int64_t, std::uint64_t> starts;
  std::vector<std::int64_t> asked;

  void Add(std::int64_t id, std::int64_t parent, std::uint64_t start) {
    links.push_back({id, parent});
    starts[id] = start;
  }

  std::vector<TreeMember> Tree(TreeMember root) {
    std::vector<TreeMember> tree = {root};
    GrowProcessTree(tree, links, [this](std::int64_t id) -> std::optional<std::uint64_t> {
      asked.push_back(id);
      const auto found = starts.find(id);
      if (found == starts.end()) return std::nullopt;
      return found->second;
    });
    return tree;
  }
};

TEST(ProcessTreeTest, DescendantsFollowTheirParentsWhateverTheSnapshotOrder) {
  Processes p;
  p.Add(30, 20, 300);  // grandchild listed before its parent
  p.Add(20, 10, 200);
  p.Add(21, 10, 210);
  p.Add(40, 1, 50);    // not of the tree
  p.Add(31, 21, 210);  // started in the same tick as its parent: a child
  const std::vector<TreeMember> expected = {{10, 100}, {20, 200}, {21, 210}, {30, 300}, {31, 210}};
  EXPECT_EQ(p.Tree({10, 100}), expected);
  // Only processes with a member's id as their parent id are asked about.
  EXPECT_EQ(p.asked, (std::vector<std::int64_t>{20, 21, 30, 31}));
}

TEST(ProcessTreeTest, AReusedParentIdMakesNoChild) {
  Processes p;
  // 20 ended, and its id went to a later process; 25 was started by the old 20.
  p.Add(20, 10, 500);
  p.Add(25, 20, 300);
  p.Add(26, 20, 600);  // started by the new 20
  const std::vector<TreeMember> expected = {{10, 100}, {20, 500}, {26, 600}};
  EXPECT_EQ(p.Tree({10, 100}), expected);

  // The root's own id was reused by a process that is older than a child
  // that names it: that child is no descendant of the root.
  Processes q;
  q.Add(50, 10, 90);
  EXPECT_EQ(q.Tree({10, 100}), (std::vector<TreeMember>{{10, 100}}));
}

TEST(ProcessTreeTest, AnEndedProcessJoinsWithNothingBelowIt) {
  Processes p;
  p.links.push_back({20, 10});  // ended: no start time to give
  p.Add(30, 20, 300);
  p.Add(0, 0, 0);  // a process that names itself as its parent
  EXPECT_EQ(p.Tree({10, 100}), (std::vector<TreeMember>{{10, 100}}));
  EXPECT_EQ(p.Tree({0, 0}), (std::vector<TreeMember>{{0, 0}}));
}

TEST(ProcessTreeTest, EndingRepeatsPassesUntilNothingRunsWithinTheBound) {
  const errors::Error refusal(errors::ErrorKind::kAccessDenied, "refused");
  struct Case {
    const char* what;
    // The passes' findings in order; the last one repeats.
    std::vector<TreePass> passes;
    std::optional<errors::ErrorKind> failure;
    std::size_t passes_run;  // 0: as many as the bound allows
  };
  const Case cases[] = {
      {"nothing runs", {{0, std::nullopt}}, std::nullopt, 1},
      {"processes keep appearing for a while",
       {{3, std::nullopt}, {1, std::nullopt}, {0, std::nullopt}},
       std::nullopt,
       3},
      {"only a refusing process is left",
       {{2, refusal}, {0, refusal}},
       errors::ErrorKind::kAccessDenied,
       2},
      {"processes outlive the bound", {{1, std::nullopt}}, errors::ErrorKind::kPlatform, 0},
      {"a refusing process among those that outlive the bound",
       {{1, refusal}},
       errors::ErrorKind::kAccessDenied,
       0},
  };
  const TreeEndingLimits limits{std::chrono::milliseconds(50), std::chrono::microseconds(500)};
  for (const Case& c : cases) {
    std::size_t run = 0;
    const auto pass = [&] { return c.passes[std::min(run++, c.passes.size() - 1)]; };
    const auto start = std::chrono::steady_clock::now();
    std::optional<errors::ErrorKind> failure;
    try {
      EndProcessTree(pass, limits);
    } catch (const errors::Error& error) {
      failure = error.kind();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(failure, c.failure) << c.what;
    if (c.passes_run != 0) {
      EXPECT_EQ(run, c.passes_run) << c.what;
      EXPECT_LT(elapsed, limits.bound) << c.what << ": waited for nothing";
    } else {
      EXPECT_GE(elapsed, limits.bound) << c.what << ": gave up early";
    }
  }
}

}  // namespace
}  // namespace platform
