// Another of the game's threads. Work handed to it runs there while the
// caller waits, as when the game's UI thread acts while a player update waits
// inside one of its game calls: the two threads' calls interleave at the one
// point the caller picks, so a play stays the same from run to run.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace Standin {

class GameThread {
 public:
  GameThread();
  ~GameThread();
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  // Runs `work` on the other thread and returns once it is done.
  void Run(const std::function<void()>& work);

 private:
  void Loop();

  std::mutex lock_;  // guards work_, done_, stop_
  std::condition_variable changed_;
  const std::function<void()>* work_ = nullptr;
  bool done_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace Standin
