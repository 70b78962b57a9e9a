// The answers the stand-in game gave to the calls the rules make, kept while
// a tool asks for them: what a pass of the plugin read, so that the pass can
// be explained afterwards from exactly those answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Standin {

struct GameAnswer {
  std::string query;         // the game function, e.g. "IsInCombat", "UiIsMenuOpen"
  std::uintptr_t first = 0;  // its object argument: the player, a form, a condition list
  std::int64_t number = 0;   // FormNumberCheck's number
  std::string name;          // UiIsMenuOpen's menu name, as asked
  double value = 0.0;        // the answer: 0 or 1 for a bool, else the number written
  bool inTracking = false;   // given inside a menu-tracking call, not to a player update's pass
};

// Off at first: nothing is kept.
void KeepGameAnswers(bool keep);
// The answers since the last call, in the order they were given.
std::vector<GameAnswer> TakeGameAnswers();
// For the fakes.
void NoteGameAnswer(GameAnswer answer);

}  // namespace Standin
