/*
 * A single worker thread runs work while its caller blocks; work_, done_ and stop_ pass between
 * the two under lock_, and changed_ wakes either side.
 */
#include "game_thread.h"

namespace Standin {

// thread_ is declared last, so Loop starts with the other members ready.
GameThread::GameThread() : thread_([this] { Loop(); }) {}

GameThread::~GameThread() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void GameThread::Run(const std::function<void()>& work) {
  std::unique_lock guard(lock_);
  work_ = &work;
  done_ = false;
  changed_.notify_all();
  changed_.wait(guard, [this] { return done_; });
}

void GameThread::Loop() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return stop_ || work_ != nullptr; });
    // Reached without work only once stop_ is set; pending work runs first.
    if (work_ == nullptr) return;
    const std::function<void()>* work = std::exchange(work_, nullptr);
    guard.unlock();
    (*work)();
    guard.lock();
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace Standin
