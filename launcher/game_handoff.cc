/*
 * The call that sets its bit second sees the other's bit in fetch_or's result and kills the tree,
 * while the first call leaves the kill to it.
 */
#include "launcher/game_handoff.h"

#include <utility>

namespace launcher {

void GameHandoff::Store(std::unique_ptr<platform::Process> game) {
  game_ = std::move(game);
  const unsigned before = state_.fetch_or(kStored, std::memory_order_acq_rel);
  if ((before & kEndAsked) != 0 && game_) processes_.KillProcessTree(*game_);
}

void GameHandoff::End() {
  const unsigned before = state_.fetch_or(kEndAsked, std::memory_order_acq_rel);
  if ((before & kStored) != 0 && game_) processes_.KillProcessTree(*game_);
}

}  // namespace launcher
