// The workbench's page has one thread. What another of the game's threads
// does, the stand-in game runs on it, inline, while the caller waits; for
// that while ThisThreadId names that other thread, so the plugin's locks that
// know their holder see another thread, as in the game.
#pragma once

namespace Orlendi {

class AsAnotherThread {
 public:
  AsAnotherThread();
  ~AsAnotherThread();
  AsAnotherThread(const AsAnotherThread&) = delete;
  AsAnotherThread& operator=(const AsAnotherThread&) = delete;
};

}  // namespace Orlendi
