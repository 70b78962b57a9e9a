// The rules' words made into the texts that explain the plugin: the desk
// player's causes and the rules fuzz target call them, the plugin never does.
// Apart from rules.cpp so that only the tools link them: the words themselves
// stand with each rule's judging line in rules.h.
#include <cstdio>
#include <string>

#include "visibility/rules.h"

namespace Orlendi {
namespace {

// %g drops trailing zeros and keeps six significant digits: 45.0 gives "45%" and 33.5 gives
// "33.5%". The longest result fits well within 32 characters.
std::string Percent(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", static_cast<double>(value));
  return text;
}

// Gives 0 when GunStateInteger rejects the value, whatever it may have left in gun.
std::int32_t GunStateOf(const RuleSnapshot& snapshot) {
  std::int32_t gun = 0;
  return GunStateInteger(snapshot.Value(GameValue::GunState), &gun) ? gun : 0;
}

// The snapshot holds a position in the menu list, not a name, so settings must carry the list the
// snapshot was read with. A negative position, or one past the end, gives "a menu".
std::string MenuName(HudElement element, const ElementSettings& settings, const RuleSnapshot& snapshot) {
  const auto index = static_cast<std::size_t>(element);
  if (index >= HudMenuElementCount) return "a menu";
  const std::int32_t at = snapshot.openMenuAt[index];
  return at >= 0 && static_cast<std::size_t>(at) < settings.sShowWhileMenuOpen.size()
             ? settings.sShowWhileMenuOpen[static_cast<std::size_t>(at)]
             : "a menu";
}

// The result points into outcome and must not outlive it; the fallback is static so that its
// reference stays valid after the return.
const RevealTrack& RevealTrackOf(const RuleOutcome& outcome, HudElement element, Rule rule) {
  static const RevealTrack none;
  const auto index = static_cast<std::size_t>(element);
  // A negative slot marks a rule without a track, so it is tested before it is cast to an index.
  const std::int8_t slot = RevealSlots[static_cast<std::size_t>(rule)];
  return index < HudMenuElementCount && slot >= 0
             ? outcome.reveals.tracks[index][static_cast<std::size_t>(slot)]
             : none;
}

}  // namespace

// The row's kind of words picks the sentence. A threshold row whose holds is "health", with a
// setting of 40, gives "health at or below 40%".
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
      // row.threshold is a pointer to member: the row chooses which setting, and settings supplies
      // this element's number.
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

// Menu and gun state are named from the snapshot passed in, so it has to be one in which the rule
// still held; without a recorded open menu the text is "a menu closed".
std::string RuleEndedText(Rule rule, HudElement element, const ElementSettings& settings,
                          const RuleSnapshot& snapshot, const RuleOutcome& outcome) {
  const RuleRow& row = RowOf(rule);
  switch (row.words) {
    case RuleWords::Reveal:
      // Only the track's end value is named: a change from 80 to 60 reads "steady at 60%" here.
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
  // Only plain rows use their own ended text; the other kinds build theirs above.
  return row.ended;
}

// None gives an empty string, as does a value outside the enum, which falls through to the last
// return.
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

// Takes the reason that has just stopped applying, not the current one.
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
