// A lock of the game's own, as its UI manager and actor code take one around
// their work: a recursive critical section that any game thread may hold while
// it calls into the plugin (a hooked call site, an event it dispatches). While
// enabled, the stand-in's UiIsMenuOpen and ActorValuePercentQuery take it.
#pragma once

namespace Standin {

void EnableGameLock(bool enabled);
// The game's threads hold it as the game does: recursively.
void LockGameLock();
void UnlockGameLock();
// How many threads wait for it right now (real threads, counted in real time).
int GameLockWaiters();

// Taken by the fakes for the length of one game function.
class GameLockScope {
 public:
  GameLockScope();
  ~GameLockScope();
  GameLockScope(const GameLockScope&) = delete;
  GameLockScope& operator=(const GameLockScope&) = delete;

 private:
  bool taken_;
};

}  // namespace Standin
