#include "config/element_motion.h"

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
  const auto orGlobal = [](std::int32_t own, std::int32_t global) {
    return own == UseGlobalTime ? global : own;
  };
  ElementMotion motion;
  motion.shownAlpha = record.fShownOpacityPercent / 100.0f;
  motion.restingAlpha = record.fHiddenOpacityPercent / 100.0f;
  motion.fadeInMs = orGlobal(record.tFadeIn, global.tFadeIn);
  motion.fadeOutMs = orGlobal(record.tFadeOut, global.tFadeOut);
  motion.lingerMs = orGlobal(record.tLinger, global.tLinger);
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
