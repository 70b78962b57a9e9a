#include "visibility/manual_toggle.h"

#include <cstdint>

#include "config/global_settings.h"
#include "host/fixed_string.h"
#include "host/game_functions.h"
#include "visibility/linger.h"

namespace Orlendi {

ManualToggleState manualToggleState;

namespace {

// Both presses are refused this soon after the last accepted one.
constexpr std::int64_t ToggleDebounceNs = 300'000'000;
// Every evaluation that sees the key down adds this; at LongPressHoldCount
// the press is a long one (30 evaluations, fired at the 31st).
constexpr std::int32_t HoldCountStep = 50;
constexpr std::int32_t LongPressHoldCount = 1500;

constexpr const char* OverrideEndedSound = "UIMenuGeneralOK";  // also: a saved file's settings are in
constexpr const char* NothingToEndSound = "UIMenuGeneralActivateFailure";

void PlayUiFeedbackSound(const char* name) {
  std::uint32_t zero = 0;
  const char* const emptyText = "";
  HostFixedString soundName(name);
  // Neither the result nor the variable is looked at afterwards.
  Game::PlayUiSound(&zero, soundName.get(), &emptyText, 1.0);
}

ToggleOutcome AllElements(bool show) { return show ? ToggleOutcome::EndAllShow : ToggleOutcome::EndAllHide; }

}  // namespace

// iHUDToggle and bPlayUIFeedbackSounds are read here without KeyPollLock,
// which the evaluation has already released. The evaluation calls this step
// while it holds PassLock, and settings are only ever adopted under PassLock,
// so the read never overlaps a write.
ToggleOutcome ApplyManualToggle(bool toggleDown, std::int64_t now) {
  ManualToggleState& state = manualToggleState;
  if (globalSettings.iHUDToggle > 0) {
    // The key is a level sampled once per evaluation, not an edge.
    if (!toggleDown && state.longPressLatched) {
      // The release that ends a long press is not a short press.
      state.longPressLatched = false;
      state.toggleHoldCount = 0;
      return ToggleOutcome::EndUndecided;
    }
    if (state.toggleHoldCount >= LongPressHoldCount) {
      LongPressReset(now);
      state.longPressLatched = true;
      state.toggleHoldCount = 0;
      return ToggleOutcome::EndUndecided;
    }
    if (toggleDown) {
      state.toggleHoldCount += HoldCountStep;
      return ToggleOutcome::EndUndecided;
    }
    if (state.toggleHoldCount > 0) {
      const ShortPressResult result = ShortPressToggle(now);
      state.toggleHoldCount = 0;
      if (result == ShortPressResult::Show) return ToggleOutcome::EndAllShow;
      if (result == ShortPressResult::Hide) return ToggleOutcome::EndAllHide;
      // Refused: the override or the rules decide, in this same evaluation.
    }
  }
  if (state.manualOverride) return AllElements(state.manualShow);
  return ToggleOutcome::Continue;
}

ShortPressResult ShortPressToggle(std::int64_t now) {
  ManualToggleState& state = manualToggleState;
  if (now - state.lastToggleTime < ToggleDebounceNs) return ShortPressResult::Refused;
  state.manualOverride = true;
  state.lastToggleTime = now;
  state.manualShow = !state.manualShow;
  // The hand takes over: when it hands back, the rules start without lingers.
  EndLingers();
  return state.manualShow ? ShortPressResult::Show : ShortPressResult::Hide;
}

void LongPressReset(std::int64_t now) {
  ManualToggleState& state = manualToggleState;
  if (now - state.lastToggleTime < ToggleDebounceNs) return;
  if (globalSettings.bPlayUIFeedbackSounds) {
    PlayUiFeedbackSound(state.manualOverride ? OverrideEndedSound : NothingToEndSound);
  }
  state.manualOverride = false;
  state.manualShow = false;
  state.lastToggleTime = now;
}

void ResetManualToggle(std::int64_t now) {
  manualToggleState.manualOverride = false;
  manualToggleState.manualShow = false;
  manualToggleState.lastToggleTime = now;
  manualToggleState.toggleHoldCount = 0;
  manualToggleState.longPressLatched = false;
}

void PlaySettingsReloadedSound() {
  if (globalSettings.bPlayUIFeedbackSounds) PlayUiFeedbackSound(OverrideEndedSound);
}

}  // namespace Orlendi
