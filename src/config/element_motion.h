// What the settings make of one element's alpha over time: the two levels it
// moves between, how long it takes to get there, and how long it stays shown
// after the rules let it go. Built-in defaults give 1.0 and 0.0, at once.
#pragma once

#include <cstdint>

#include "state/hud_element.h"

namespace Orlendi {
struct ElementSettings;
struct GlobalSettings;
}  // namespace Orlendi

namespace Orlendi {

struct ElementMotion {
  float shownAlpha = 1.0f;     // what Show writes
  float restingAlpha = 0.0f;   // what Hide writes
  std::int32_t fadeInMs = 0;   // towards shownAlpha
  std::int32_t fadeOutMs = 0;  // towards restingAlpha
  std::int32_t lingerMs = 0;
};

// From the element's own record (the sit-and-wait buttons share theirs),
// each time falling back to [Global] where the section sets none. Reads the
// settings records: the caller holds PassLock.
ElementMotion MotionOf(HudElement element);
// The same from records of the caller's own (the tools read the files into
// theirs): no lock.
ElementMotion MotionOf(const ElementSettings& record, const GlobalSettings& global);

// The motion of each element as the settings last adopted give it, worked out
// once per adoption rather than on every pass. For the holder of PassLock.
const ElementMotion& AdoptedMotion(HudElement element);
// The resting alpha of the same, for an alpha writer that runs without
// PassLock (a hide-all served on a menu-tracking thread). Read without waiting.
float PublishedRestingAlpha(HudElement element);
// For the holder of PassLock, after the settings changed: works both out anew.
void PublishMotions();

}  // namespace Orlendi
