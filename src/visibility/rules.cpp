#include "visibility/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

std::string Percent(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", static_cast<double>(value));
  return text;
}

std::int32_t GunStateOf(const RuleSnapshot& snapshot) {
  std::int32_t gun = 0;
  return GunStateInteger(snapshot.Value(GameValue::GunState), &gun) ? gun : 0;
}

std::string MenuName(HudElement element, const ElementSettings& settings, const RuleSnapshot& snapshot) {
  const auto index = static_cast<std::size_t>(element);
  if (index >= HudMenuElementCount) return "a menu";
  const std::int32_t at = snapshot.openMenuAt[index];
  return at >= 0 && static_cast<std::size_t>(at) < settings.sShowWhileMenuOpen.size()
             ? settings.sShowWhileMenuOpen[static_cast<std::size_t>(at)]
             : "a menu";
}

const RevealTrack& RevealTrackOf(const RuleOutcome& outcome, HudElement element, Rule rule) {
  static const RevealTrack none;
  const auto index = static_cast<std::size_t>(element);
  const std::int8_t slot = RevealSlots[static_cast<std::size_t>(rule)];
  return index < HudMenuElementCount && slot >= 0
             ? outcome.reveals.tracks[index][static_cast<std::size_t>(slot)]
             : none;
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

std::string RuleHoldsText(Rule rule, HudElement element, const ElementSettings& settings,
                          const RuleSnapshot& snapshot, const RuleOutcome& outcome) {
  const RuleRow& row = RowOf(rule);
  switch (row.words) {
    case RuleWords::Reveal: {
      const RevealTrack& track = RevealTrackOf(outcome, element, rule);
      return std::string(row.holds) + " changed: " + Percent(track.from) + " \u2192 " + Percent(track.to);
    }
    case RuleWords::Menu:
      return MenuName(element, settings, snapshot) + " open";
    case RuleWords::GunState:
      return "gun state " + std::to_string(GunStateOf(snapshot));
    case RuleWords::Threshold: {
      std::string text = std::string(row.holds) + " at or below " + Percent(settings.*row.threshold);
      // A value the game could not give reads as 0, which holds at any threshold.
      if (!snapshot.Given(row.watched)) text += " (" + std::string(row.holds) + " not read: taken as 0)";
      return text;
    }
    case RuleWords::Plain:
      break;
  }
  return row.holds;
}

std::string RuleEndedText(Rule rule, HudElement element, const ElementSettings& settings,
                          const RuleSnapshot& snapshot, const RuleOutcome& outcome) {
  const RuleRow& row = RowOf(rule);
  switch (row.words) {
    case RuleWords::Reveal:
      return std::string(row.holds) + " steady at " + Percent(RevealTrackOf(outcome, element, rule).to);
    case RuleWords::Menu:
      return MenuName(element, settings, snapshot) + " closed";
    case RuleWords::GunState:
      return "gun state no longer " + std::to_string(GunStateOf(snapshot));
    case RuleWords::Threshold:
      return std::string(row.holds) + " above " + Percent(settings.*row.threshold);
    case RuleWords::Plain:
      break;
  }
  return row.ended;
}

std::string AllShownText(AllShownReason reason) {
  switch (reason) {
    case AllShownReason::None:
      return {};
    case AllShownReason::NotInWorld:
      return "not in the world: all shown";
    case AllShownReason::GameShowsAll:
      return "the game shows everything: all shown";
    case AllShownReason::ReadinessMissing:
      return "form readiness missing: all shown";
    case AllShownReason::NotReady:
      return "the game is not ready: all shown";
    case AllShownReason::NoActivation:
      return "no activation holder: all shown";
  }
  return {};
}

std::string AllShownEndedText(AllShownReason reason) {
  switch (reason) {
    case AllShownReason::None:
      return {};
    case AllShownReason::NotInWorld:
      return "back in the world";
    case AllShownReason::GameShowsAll:
      return "the game no longer shows everything";
    case AllShownReason::ReadinessMissing:
      return "form readiness back";
    case AllShownReason::NotReady:
      return "the game is ready";
    case AllShownReason::NoActivation:
      return "activation holder back";
  }
  return {};
}

}  // namespace Orlendi
