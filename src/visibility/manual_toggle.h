// The hot key's manual override: short press toggles all shown / all hidden,
// long press hands control back to the rules.
#pragma once

#include <cstdint>

namespace Orlendi {

struct ManualToggleState {
  bool manualOverride = false;
  bool manualShow = false;
  std::int64_t lastToggleTime = 0;
  std::int32_t toggleHoldCount = 0;
  bool longPressLatched = false;
};
extern ManualToggleState manualToggleState;

// What the evaluation does after the toggle step.
enum class ToggleOutcome { Continue, EndUndecided, EndAllShow, EndAllHide };
enum class ShortPressResult { Show, Hide, Refused };

ToggleOutcome ApplyManualToggle(bool toggleDown, std::int64_t now);
ShortPressResult ShortPressToggle(std::int64_t now);
void LongPressReset(std::int64_t now);
void ResetManualToggle(std::int64_t now);

}  // namespace Orlendi
