#include "config/element_motion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

#include "config/element_settings.h"
#include "config/global_settings.h"

namespace Orlendi {

ElementMotion MotionOf(HudElement element) {
  const auto index = static_cast<std::size_t>(element);
  return MotionOf(elementSettings[HudElements[index].settingsRecord], globalSettings);
}

ElementMotion MotionOf(const ElementSettings& record, const GlobalSettings& global) {
  const auto orGlobal = [](auto own, auto global, auto unset) { return own == unset ? global : own; };
  ElementMotion motion;
  const float shown = orGlobal(record.fShownOpacityPercent, global.fShownOpacityPercent, UseGlobalPercent);
  const float resting =
      orGlobal(record.fHiddenOpacityPercent, global.fHiddenOpacityPercent, UseGlobalPercent);
  motion.shownAlpha = shown / 100.0f;
  // Each pair was taken whole per file and section; a section's own level
  // beside [Global]'s other can still cross it: never shown below resting.
  motion.restingAlpha = std::min(resting, shown) / 100.0f;
  motion.fadeInMs = orGlobal(record.tFadeIn, global.tFadeIn, UseGlobalTime);
  motion.fadeOutMs = orGlobal(record.tFadeOut, global.tFadeOut, UseGlobalTime);
  motion.lingerMs = orGlobal(record.tLinger, global.tLinger, UseGlobalTime);
  return motion;
}

namespace {
// Written only by an adoption, under PassLock, and read under it.
std::array<ElementMotion, HudElementCount> adoptedMotions{};
// One value per element, each read and written whole; a reader that meets an
// adoption half done writes one element with the old level or the new.
std::array<std::atomic<float>, HudElementCount> restingAlphas{};
}  // namespace

const ElementMotion& AdoptedMotion(HudElement element) {
  return adoptedMotions[static_cast<std::size_t>(element)];
}

float PublishedRestingAlpha(HudElement element) {
  return restingAlphas[static_cast<std::size_t>(element)].load(std::memory_order_relaxed);
}

void PublishMotions() {
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    adoptedMotions[element] = MotionOf(static_cast<HudElement>(element));
    restingAlphas[element].store(adoptedMotions[element].restingAlpha, std::memory_order_relaxed);
  }
}

}  // namespace Orlendi
