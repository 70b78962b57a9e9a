// Another of the game's threads in the workbench's build: the page has one
// thread, so the work runs on it, at once, as another thread
// (host/wasm/page_threads.h), while the caller waits as it would.
#include "game_thread.h"
#include "host/wasm/page_threads.h"

namespace Standin {

GameThread::GameThread() = default;
GameThread::~GameThread() = default;

void GameThread::Run(const std::function<void()>& work) {
  const Orlendi::AsAnotherThread other;
  work();
}

void GameThread::Loop() {}

}  // namespace Standin
