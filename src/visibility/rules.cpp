#include "visibility/rules.h"

#include <algorithm>
#include <cmath>

namespace Orlendi {
namespace {

// The value as this pass read it, when the game gave one.
bool Reading(const RuleSnapshot& s, GameValue value, float& reading) {
  reading = s.Value(value);
  return s.Given(value) && std::isfinite(reading);
}

void StartWindow(RevealTrack& track, float value, std::int64_t at) {
  track.since = at;
  track.high = track.low = value;
}

// One watched value of one element: a fall (or, unless `dropOnly`, a rise) of
// at least `points` within the last `revealMs` reveals the element for
// `revealMs`. A value the game did not give, or none for longer than the
// reveal time, makes the next one the new start, revealing nothing.
bool Reveals(RevealTrack& track, bool read, float reading, float points, bool dropOnly, std::int32_t revealMs,
             std::int64_t now) {
  const auto olderThanTheRevealTime = [&](std::int64_t at) { return (now - at) / 1'000'000 >= revealMs; };
  if (!read) {
    track.known = false;
  } else if (!track.known || olderThanTheRevealTime(track.lastAt)) {
    StartWindow(track, reading, now);
  } else {
    // The window moves on to the last value read: what came before it is too old to count.
    if (olderThanTheRevealTime(track.since)) StartWindow(track, track.last, track.lastAt);
    // Within a window the values spread less than `points` (any more has
    // revealed and started a new one), so at most one of these counts.
    const float fall = track.high - reading;
    const float rise = reading - track.low;
    const bool fell = fall > 0.0f && fall >= points;
    const bool rose = !dropOnly && rise > 0.0f && rise >= points;
    if (fell || rose) {
      track.changed = true;
      track.changedAt = now;
      track.from = fell ? track.high : track.low;
      track.to = reading;
      StartWindow(track, reading, now);
    } else {
      track.high = std::max(track.high, reading);
      track.low = std::min(track.low, reading);
    }
  }
  if (read) {
    track.known = true;
    track.last = reading;
    track.lastAt = now;
  }
  return track.changed && (now - track.changedAt) / 1'000'000 < revealMs;
}

}  // namespace

AllShownReason OverridesShowAll(const RuleSnapshot& snapshot) {
  if (snapshot.overrideShowsAll) return AllShownReason::GameShowsAll;
  if (!snapshot.readinessPresent) return AllShownReason::ReadinessMissing;
  if (!snapshot.readinessPasses) return AllShownReason::NotReady;
  if (!snapshot.activationPresent) return AllShownReason::NoActivation;
  return AllShownReason::None;
}

RuleOutcome JudgeRules(const GlobalSettings& global,
                       const std::array<ElementSettings, ElementSettingsCount>& elements,
                       const RuleSnapshot& s, std::int64_t now, const RevealMemory& reveals) {
  RuleOutcome outcome;
  outcome.reveals = reveals;
  auto& holding = outcome.holding;

  // 1. Always; the buttons by their two flags of the sit-and-wait record.
  const ElementSettings& buttons = elements[SitWaitMenuSettingsRecord];
  if (buttons.bShowButtonBar) holding[static_cast<std::size_t>(HudElement::ButtonBar)] |= Bit(Rule::Always);
  if (buttons.bShowButtonBackground) {
    holding[static_cast<std::size_t>(HudElement::ButtonBackground)] |= Bit(Rule::Always);
  }

  std::int32_t gunState = 0;
  const bool gunStateKnown = GunStateInteger(s.Value(GameValue::GunState), &gunState);
  const bool rulesGoOn = OverridesShowAll(s) == AllShownReason::None;

  for (std::size_t element = 0; element < HudMenuElementCount; ++element) {
    const ElementSettings& e = elements[HudElements[element].settingsRecord];
    const RuleInputs in{global, e, s, element, now, gunStateKnown, gunState, rulesGoOn};
    const float points =
        e.fRevealChangePercent == UseGlobalPercent ? global.fRevealChangePercent : e.fRevealChangePercent;
    const std::int32_t revealMs = e.tRevealTime == UseGlobalTime ? global.tRevealTime : e.tRevealTime;
    RuleSet set = 0;
    for (const RuleRow& row : RuleRows) {
      const bool asked = row.askedBy == nullptr || e.*row.askedBy;
      bool holds = false;
      if (row.holdsNow != nullptr) {
        holds = asked && row.holdsNow(in);
      } else {
        RevealTrack& track =
            outcome.reveals
                .tracks[element][static_cast<std::size_t>(RevealSlots[static_cast<std::size_t>(row.rule)])];
        // An unwatched value keeps nothing: watched again, it starts afresh.
        if (!asked) {
          track = RevealTrack{};
          continue;
        }
        float reading = 0.0f;
        const bool read = Reading(s, row.watched, reading);
        holds = Reveals(track, read, reading, points, e.bRevealOnDropOnly, revealMs, now);
      }
      if (holds) set |= Bit(row.rule);
    }
    holding[element] = set;
  }
  outcome.allShown = OverridesShowAll(s);
  return outcome;
}

}  // namespace Orlendi
