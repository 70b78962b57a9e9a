#include "hud/element_fade.h"

#include <cstddef>

namespace Orlendi {

FadeState fadeState;

namespace {
ElementFade& FadeOf(HudElement element) { return fadeState.elements[static_cast<std::size_t>(element)]; }
}  // namespace

std::int32_t FadeStepCount(std::int32_t fadeMs) {
  if (fadeMs <= 0) return 0;
  return (fadeMs + FadeStepMs - 1) / FadeStepMs;
}

float FadeValue(float from, float to, std::int32_t step, std::int32_t steps) {
  if (step >= steps) return to;
  // In double, where the difference of two floats is exact: rounding the sum
  // back to float can reach `to` but never pass it, and it never decreases
  // from one step to the next.
  const double fraction = static_cast<double>(step) / static_cast<double>(steps);
  return static_cast<float>(static_cast<double>(from) + (static_cast<double>(to) - from) * fraction);
}

void StartFade(HudElement element, float from, float to, std::int32_t steps) {
  ElementFade& fade = FadeOf(element);
  if (!fade.running) ++fadeState.running;
  fade = ElementFade{true, from, to, steps, 0};
}

float AdvanceFade(HudElement element) {
  ElementFade& fade = FadeOf(element);
  if (!fade.running) return fade.to;
  ++fade.done;
  const float value = FadeValue(fade.from, fade.to, fade.done, fade.steps);
  if (fade.done >= fade.steps) StopFade(element);
  return value;
}

void StopFade(HudElement element) {
  ElementFade& fade = FadeOf(element);
  if (!fade.running) return;
  fade.running = false;
  --fadeState.running;
}

void StopAllFades() {
  for (std::size_t index = 0; index < HudElementCount; ++index) StopFade(static_cast<HudElement>(index));
}

}  // namespace Orlendi
