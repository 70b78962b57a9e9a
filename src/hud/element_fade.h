// Per-element fades: an alpha moving linearly from the value read back from
// the movie to its target, one step on each accepted player update. Fixed
// size, no allocation; a pass with no fade running reads one counter.
//
// Guarded as the decisions are: every caller (the evaluation's pass, menu
// tracking's hide-all) holds StateLock. A game call made during a step may
// reach menu tracking on this same thread, so each step commits its state
// before it writes to the movie.
#pragma once

#include <array>
#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

// The nominal time between two accepted player updates: a fade of T ms takes
// ceil(T / 25) steps, so it lasts T ms when the game runs updates that often.
inline constexpr std::int32_t FadeStepMs = 25;

struct ElementFade {
  bool running = false;
  float from = 0.0f;
  float to = 0.0f;
  std::int32_t steps = 0;  // in all
  std::int32_t done = 0;   // written so far
};

struct FadeState {
  std::array<ElementFade, HudElementCount> elements{};
  std::int32_t running = 0;  // how many elements have a fade running
};
extern FadeState fadeState;

// 0 for 0 ms (written at once); otherwise at least 1.
std::int32_t FadeStepCount(std::int32_t fadeMs);
// Step `step` of 1..steps: the last is `to` exactly; the values never leave
// the closed range between `from` and `to` and never turn back.
float FadeValue(float from, float to, std::int32_t step, std::int32_t steps);

void StartFade(HudElement element, float from, float to, std::int32_t steps);
// The next value of a running fade; the fade ends with the step that arrives.
float AdvanceFade(HudElement element);
void StopFade(HudElement element);
void StopAllFades();
inline bool AnyFadeRunning() { return fadeState.running != 0; }

}  // namespace Orlendi
