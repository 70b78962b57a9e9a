// Per-element fades: an alpha moving linearly from the value read back from
// the movie to its target, written once on each accepted player update until
// it arrives. A fade's clock runs only on updates that may write the HUD; on
// the others it stands still, and the next update that may write moves it one
// step on from there. Fixed size, no allocation; with no fade running, the
// motion stage looks at nothing of it but the count of running fades.
//
// Guarded by ApplyLock: every caller (the motion stage, a hide-all served by
// the holder) holds it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {

// The shortest time between two accepted player updates. A fade counts from
// the evaluation that decided it, one such interval before the update that
// applies it, so that update already writes the first step: a fade of T ms
// then takes ceil(T / 25) writes when updates come every 25 ms. It is also the
// step a fade makes on the first update after its clock stood still.
inline constexpr std::int64_t FadeStepNs = 25'000'000;

struct ElementFade {
  bool running = false;
  bool paused = false;  // the last update could not write: the next one moves one step
  float from = 0.0f;
  float to = 0.0f;
  std::int64_t elapsedNs = 0;   // of durationNs
  std::int64_t durationNs = 0;  // > 0 while running
  std::int64_t lastTick = 0;    // ns, monotonic: when elapsedNs last moved on
  // What it was started for: the side it heads to and the time of the whole
  // way there, so that a reload that changes either is seen.
  bool towardsShown = false;
  std::int32_t wayMs = 0;
};

struct FadeState {
  std::array<ElementFade, HudElementCount> elements{};
  // How many elements have a fade running; read without ApplyLock to skip the
  // motion stage when none runs.
  std::atomic<std::int32_t> running{0};
};
extern FadeState fadeState;

// The value `elapsedNs` into a fade: `to` exactly once the duration has
// passed; in between never outside the range from `from` to `to` and never
// turning back as the time grows.
float FadeValue(float from, float to, std::int64_t elapsedNs, std::int64_t durationNs);

// How long a fade from `from` to `to` takes when the whole way between the
// element's two levels takes `fadeMs`: the share of that time its distance is
// of the way, so that a fade turned part-way keeps its speed. Never more than
// `fadeMs` (a value read back outside the two levels); in whole microseconds,
// and never nothing.
std::int64_t FadeDurationNs(std::int32_t fadeMs, float from, float to, float shownAlpha, float restingAlpha);

// Starts a fade whose first step comes at `now`: its clock is set one update
// back, as if it had started with the evaluation that decided it.
void StartFade(HudElement element, float from, float to, std::int64_t durationNs, std::int64_t now);
// Moves the running fade's clock on to `now` (one step, after it stood still)
// and answers its value; the fade ends with the value that arrives.
float AdvanceFade(HudElement element, std::int64_t now);
// The clock of every running fade stands still until the next AdvanceFade.
void PauseFades();
void StopFade(HudElement element);
void StopAllFades();
inline bool AnyFadeRunning() { return fadeState.running.load(std::memory_order_relaxed) != 0; }

}  // namespace Orlendi
