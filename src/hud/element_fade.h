// Per-element fades: an alpha moving linearly from the value read back from
// the movie to its target over the fade time, written once on each accepted
// player update until it arrives. Fixed size, no allocation; a pass with no
// fade running reads one counter.
//
// Guarded by ApplyLock: every caller (an apply, a fade step, a hide-all
// served by the holder) holds it. A game call made during a step may reach
// menu tracking on this same thread, so each step commits its state before it
// writes to the movie.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

// The shortest time between two accepted player updates. A fade counts from
// the evaluation that decided it, one such interval before the update that
// applies it, so that update already writes the first step: a fade of T ms
// then takes ceil(T / 25) writes when updates come every 25 ms.
inline constexpr std::int64_t FadeStepNs = 25'000'000;

struct ElementFade {
  bool running = false;
  float from = 0.0f;
  float to = 0.0f;
  std::int64_t start = 0;       // ns, monotonic
  std::int64_t durationNs = 0;  // > 0 while running
};

struct FadeState {
  std::array<ElementFade, HudElementCount> elements{};
  // How many elements have a fade running; read without ApplyLock to skip the
  // step when none runs.
  std::atomic<std::int32_t> running{0};
};
extern FadeState fadeState;

// The value `elapsedNs` into a fade: `to` exactly once the duration has
// passed; in between never outside the range from `from` to `to` and never
// turning back as the time grows.
float FadeValue(float from, float to, std::int64_t elapsedNs, std::int64_t durationNs);

void StartFade(HudElement element, float from, float to, std::int32_t fadeMs, std::int64_t start);
// The running fade's value at `now`; the fade ends with the value that arrives.
float AdvanceFade(HudElement element, std::int64_t now);
void StopFade(HudElement element);
void StopAllFades();
inline bool AnyFadeRunning() { return fadeState.running != 0; }

}  // namespace Orlendi
