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

// The sign that settings read because a file was saved are in: with
// bPlayUIFeedbackSounds, the game's UI sound of a toggle that ends a manual
// setting. For the pass that adopts them (a game call: on a game thread).
void PlaySettingsReloadedSound();

}  // namespace Orlendi
