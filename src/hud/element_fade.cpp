#include "hud/element_fade.h"

#include <cmath>
#include <cstddef>

namespace Orlendi {

FadeState fadeState;

namespace {
constexpr std::int64_t NsPerMs = 1'000'000;
ElementFade& FadeOf(HudElement element) { return fadeState.elements[static_cast<std::size_t>(element)]; }
}  // namespace

float FadeValue(float from, float to, std::int64_t elapsedNs, std::int64_t durationNs) {
  if (elapsedNs >= durationNs) return to;
  if (elapsedNs <= 0) return from;
  // In double, where the difference of two floats is exact: rounding the sum
  // back to float can reach `to` but never pass it, and never decreases as the
  // fraction grows.
  const double fraction = static_cast<double>(elapsedNs) / static_cast<double>(durationNs);
  return static_cast<float>(static_cast<double>(from) + (static_cast<double>(to) - from) * fraction);
}

std::int64_t FadeDurationNs(std::int32_t fadeMs, float from, float to, float shownAlpha, float restingAlpha) {
  const double full = static_cast<double>(fadeMs) * NsPerMs;
  const double way = std::fabs(static_cast<double>(shownAlpha) - restingAlpha);
  const double distance = std::fabs(static_cast<double>(to) - from);
  // Levels that coincide leave no way to share: such a move takes the whole time.
  const double share = way > 0.0 && distance < way ? distance / way : 1.0;
  // Whole microseconds: a float's last bits (0.3f is 0.30000001) must not add
  // a step of nothing at the end.
  const auto micros = static_cast<std::int64_t>(std::llround(full * share / 1000.0));
  return micros > 0 ? micros * 1000 : 1;
}

void StartFade(HudElement element, float from, float to, std::int64_t durationNs, std::int64_t now) {
  ElementFade& fade = FadeOf(element);
  if (!fade.running) fadeState.running.fetch_add(1, std::memory_order_relaxed);
  fade = ElementFade{true, false, from, to, 0, durationNs > 0 ? durationNs : 1, now - FadeStepNs};
}

float AdvanceFade(HudElement element, std::int64_t now) {
  ElementFade& fade = FadeOf(element);
  if (!fade.running) return fade.to;
  // After the clock stood still the fade goes on from where it was: one step,
  // never the time it stood.
  const std::int64_t tick = fade.paused ? FadeStepNs : now - fade.lastTick;
  if (tick > 0) fade.elapsedNs += tick;
  fade.paused = false;
  fade.lastTick = now;
  const float value = FadeValue(fade.from, fade.to, fade.elapsedNs, fade.durationNs);
  // Arrived once the time is up or the value, rounded to a float, is there.
  if (fade.elapsedNs >= fade.durationNs || value == fade.to) StopFade(element);
  return value;
}

void PauseFades() {
  for (ElementFade& fade : fadeState.elements) {
    if (fade.running) fade.paused = true;
  }
}

void StopFade(HudElement element) {
  ElementFade& fade = FadeOf(element);
  if (!fade.running) return;
  fade.running = false;
  fade.paused = false;
  fadeState.running.fetch_sub(1, std::memory_order_relaxed);
}

void StopAllFades() {
  for (std::size_t index = 0; index < HudElementCount; ++index) StopFade(static_cast<HudElement>(index));
}

}  // namespace Orlendi
