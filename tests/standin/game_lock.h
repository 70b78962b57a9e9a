// A lock of the game's own, as its UI manager and actor code take one around
// their work: a recursive critical section that any game thread may hold while
// it calls into the plugin (a hooked call site, an event it dispatches). While
// enabled, the stand-in's UiIsMenuOpen and ActorValuePercentQuery take it.
#pragma once

#include <string>

namespace Standin {

void EnableGameLock(bool enabled);
// Only the UiIsMenuOpen queries of this menu take it (empty: every query), so
// a test can pick the very query at which a pass meets the game's lock.
void LimitGameLockToMenu(const std::string& menuName);
// The game's threads hold it as the game does: recursively.
void LockGameLock();
void UnlockGameLock();
// How many threads wait for it right now (real threads, counted in real time).
int GameLockWaiters();

// Taken by the fakes for the length of one game function; by UiIsMenuOpen
// with the menu it is asked about.
class GameLockScope {
 public:
  GameLockScope();
  explicit GameLockScope(const std::string& menuName);
  ~GameLockScope();
  GameLockScope(const GameLockScope&) = delete;
  GameLockScope& operator=(const GameLockScope&) = delete;

 private:
  bool taken_;
};

}  // namespace Standin
