// The game's lock in the workbench's build: the page runs on one thread, which
// never waits for another, and nothing there enables the lock.
#include "game_lock.h"

namespace Standin {

void EnableGameLock(bool) {}
void LimitGameLockToMenu(const std::string&) {}
void LockGameLock() {}
void UnlockGameLock() {}
int GameLockWaiters() { return 0; }

GameLockScope::GameLockScope() : taken_(false) {}
GameLockScope::GameLockScope(const std::string&) : taken_(false) {}
GameLockScope::~GameLockScope() {
  if (taken_) UnlockGameLock();
}

}  // namespace Standin
