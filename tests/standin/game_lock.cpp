#include "game_lock.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace Standin {
namespace {

// A critical section, as the game's own locks are; never destroyed, so a
// plugin thread that reaches a fake while the process exits finds it whole.
CRITICAL_SECTION* GameSection() {
  static CRITICAL_SECTION* section = [] {
    auto* created = new CRITICAL_SECTION;
    InitializeCriticalSection(created);
    return created;
  }();
  return section;
}

std::atomic<bool> enabled{false};
std::atomic<int> waiters{0};
std::mutex limitLock;
std::string& LimitedMenu() {
  static auto* menu = new std::string;  // never destroyed, as the section
  return *menu;
}

}  // namespace

void EnableGameLock(bool on) {
  enabled = on;
  if (!on) LimitGameLockToMenu("");
}

void LimitGameLockToMenu(const std::string& menuName) {
  std::lock_guard guard(limitLock);
  LimitedMenu() = menuName;
}

void LockGameLock() {
  ++waiters;
  EnterCriticalSection(GameSection());
  --waiters;
}

void UnlockGameLock() { LeaveCriticalSection(GameSection()); }

int GameLockWaiters() { return waiters.load(); }

GameLockScope::GameLockScope() : taken_(enabled.load()) {
  if (taken_) LockGameLock();
}

GameLockScope::GameLockScope(const std::string& menuName) : taken_(false) {
  if (!enabled.load()) return;
  {
    std::lock_guard guard(limitLock);
    taken_ = LimitedMenu().empty() || LimitedMenu() == menuName;
  }
  if (taken_) LockGameLock();
}

GameLockScope::~GameLockScope() {
  if (taken_) UnlockGameLock();
}

}  // namespace Standin
