#include "hud/element_fade.h"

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

void StartFade(HudElement element, float from, float to, std::int32_t fadeMs, std::int64_t start) {
  ElementFade& fade = FadeOf(element);
  if (!fade.running) ++fadeState.running;
  fade = ElementFade{true, from, to, start, static_cast<std::int64_t>(fadeMs) * NsPerMs};
}

float AdvanceFade(HudElement element, std::int64_t now) {
  const ElementFade& fade = FadeOf(element);
  if (!fade.running) return fade.to;
  const float value = FadeValue(fade.from, fade.to, now - fade.start, fade.durationNs);
  if (now - fade.start >= fade.durationNs) StopFade(element);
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
