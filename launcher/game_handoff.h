#ifndef LAUNCHER_GAME_HANDOFF_H_
#define LAUNCHER_GAME_HANDOFF_H_

// The started game, handed from the launch road to the cache guard. The road
// stores it once the start has returned; the guard may ask for its end on its
// own thread at any time, also before that. Whichever of the two comes second
// ends the game's tree, so that an end asked for before the start returned
// happens as soon as it returns.

#include <atomic>
#include <memory>

#include "platform/processes.h"

namespace launcher {

class GameHandoff {
 public:
  explicit GameHandoff(platform::Processes& processes) : processes_(processes) {}
  GameHandoff(const GameHandoff&) = delete;
  GameHandoff& operator=(const GameHandoff&) = delete;

  // On the road, once the start has returned: keeps `game` (null when the
  // start yielded no process), and ends its tree at once when an end was
  // asked for before. Raises what the kill raises.
  void Store(std::unique_ptr<platform::Process> game);

  // The stored game; null before the store and when the start yielded none.
  // On the road's thread.
  platform::Process* Get() const { return game_.get(); }

  // On any thread: ends the game's tree, or leaves that to Store when the
  // game is not stored yet. Ending a game that has ended is no error. Raises
  // what the kill raises.
  void End();

 private:
  // Bits of `state_`.
  static constexpr unsigned kStored = 1;
  static constexpr unsigned kEndAsked = 2;

  platform::Processes& processes_;
  // Written once, before kStored is set; read elsewhere only after that.
  std::unique_ptr<platform::Process> game_;
  std::atomic<unsigned> state_{0};
};

}  // namespace launcher

#endif  // LAUNCHER_GAME_HANDOFF_H_
