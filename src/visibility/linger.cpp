/*
 * Keeps an element shown for a while after the rules stop showing it. Each pass restamps the
 * elements the rules show and measures the others against their stamp; EndLingers only raises a
 * flag, which the next pass consumes before it holds anything.
 */
#include "visibility/linger.h"

#include <atomic>
#include <cstddef>

#include "config/element_motion.h"
#include "host/clock.h"

namespace Orlendi {

LingerState lingerState;

void HoldLingering(ElementDecisions& decisions, const ElementLingerMs& lingerMs, std::int64_t now,
                   LingerState& state) {
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    if (decisions[element] == VisibilityState::Show) {
      state.lastShown[element] = now;
      state.holding[element] = true;
      continue;
    }
    if (!state.holding[element]) continue;
    // Strictly less: with a linger of 500, 499 ms still shows and 500 does not.
    if (ElapsedMs(now, state.lastShown[element]) < lingerMs[element]) {
      // lastShown stays as it was, so a held element cannot prolong its own linger.
      decisions[element] = VisibilityState::Show;
    } else {
      state.holding[element] = false;
    }
  }
}

namespace {
// Set by EndLingers on any thread (menu tracking's), served by the next pass.
std::atomic<bool> lingersEnded{false};
}  // namespace

void HoldLingering(ElementDecisions& decisions, std::int64_t now) {
  if (lingersEnded.exchange(false)) lingerState.holding.fill(false);
  ElementLingerMs lingerMs{};
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    lingerMs[element] = AdoptedMotion(static_cast<HudElement>(element)).lingerMs;
  }
  HoldLingering(decisions, lingerMs, now, lingerState);
}

void EndLingers() { lingersEnded.store(true); }

}  // namespace Orlendi
