// What must hold of any play, judged on what the game saw (the stand-in's
// history of the plugin's writes and of its own doings) and on what the
// plugin held after each of its passes (the desk player's records): no
// expected output, so that a random play of any length can be judged.
#pragma once

#include <string>
#include <vector>

#include "history.h"
#include "scenario_player.h"

namespace Orlendi::Soak {

enum class Invariant {
  WrittenOnlyWhenAllowed,  // nothing while the HUD is blocked, suspended or not ready, or its menu closed
  AlphaWithinLevels,       // finite, within the element's resting and shown levels; a -1 left alone
  HideAtOnceFirst,         // a hide at once: every element at rest in one go, before any other write
  FadesStepAndArrive,      // a fade never jumps more than a step, never stops on the way, never stalls
  NoPulse,                 // each move towards shown or hidden is what the last decided set says, and
                           // a reveal holds only after a real change of its value
  LingerAsItSays,     // a linger only after the rules' own end, never after the peek, the toggle or a hide
  NoWaitInAGameCall,  // the plugin never waits on a thread of the game's
  LinesSayWhatHolds,  // the desk player's timeline names the rule that holds at every shown stretch
};

struct Violation {
  Invariant invariant;
  std::int64_t time = 0;  // as the timeline counts it
  std::string text;
  std::int64_t since = 0;  // where what led to it begins
  int element = -1;        // the element it is about, if one
};

std::string InvariantName(Invariant invariant);

// What the game saw and the plugin decided from `from` to `to` (timeline
// times), one line each: to read beside a violation.
// With an element, only its writes and what the passes decided for it.
std::string DescribeStretch(const Play::PlayResult& result, const std::vector<Standin::HistoryEntry>& history,
                            std::int64_t from, std::int64_t to, int element = -1, std::size_t limit = 80);

// Every violation, in time order per invariant; at most `limit` of each kind.
std::vector<Violation> JudgePlay(const Play::PlayResult& result,
                                 const std::vector<Standin::HistoryEntry>& history, std::size_t limit = 10);

}  // namespace Orlendi::Soak
