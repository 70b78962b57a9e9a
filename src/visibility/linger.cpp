#include "visibility/linger.h"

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
    if (ElapsedMs(now, state.lastShown[element]) < lingerMs[element]) {
      decisions[element] = VisibilityState::Show;
    } else {
      state.holding[element] = false;
    }
  }
}

void HoldLingering(ElementDecisions& decisions, std::int64_t now) {
  ElementLingerMs lingerMs{};
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    lingerMs[element] = MotionOf(static_cast<HudElement>(element)).lingerMs;
  }
  HoldLingering(decisions, lingerMs, now, lingerState);
}

void EndLingers() { lingerState.holding.fill(false); }

}  // namespace Orlendi
