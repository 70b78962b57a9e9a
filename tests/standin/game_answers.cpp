#include "game_answers.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "history.h"

namespace Standin {
namespace {

std::atomic<bool> keeping{false};
std::mutex lock;
// Never destroyed: a plugin thread may reach a fake while the process exits.
std::vector<GameAnswer>& Answers() {
  static auto* answers = new std::vector<GameAnswer>;
  return *answers;
}

}  // namespace

void KeepGameAnswers(bool keep) { keeping = keep; }

std::vector<GameAnswer> TakeGameAnswers() {
  std::lock_guard guard(lock);
  std::vector<GameAnswer> taken;
  taken.swap(Answers());
  return taken;
}

void NoteGameAnswer(GameAnswer answer) {
  if (!keeping) return;
  answer.inTracking = InMenuTracking();
  std::lock_guard guard(lock);
  Answers().push_back(std::move(answer));
}

}  // namespace Standin
