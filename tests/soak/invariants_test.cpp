// The soak's judge on small histories written by hand: a hide at once that had
// nothing to write is over with the call that served it, and one still owed
// is caught however the game moves the alphas before it.
#include "invariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orlendi::Soak {
namespace {

using Standin::GameCall;
using Standin::HistoryEntry;
using Standin::HistoryKind;

constexpr std::int64_t Ms = 1'000'000;
constexpr std::int32_t Compass = static_cast<std::int32_t>(HudElement::TopCenterGroup);

// A history told line by line, a millisecond apart.
class History {
 public:
  History& Begin(std::uint32_t thread, GameCall call) {
    return Add(Of(HistoryKind::CallBegin, call), thread);
  }
  History& End(std::uint32_t thread, GameCall call) { return Add(Of(HistoryKind::CallEnd, call), thread); }
  History& GameMenu(const char* menu, bool open) {
    HistoryEntry entry = Of(HistoryKind::MenuState);
    entry.menu = menu;
    entry.value = open ? 1.0 : 0.0;
    return Add(entry, 1);
  }
  History& TrackingTold(std::uint32_t thread, const char* menu, bool open) {
    HistoryEntry entry = Of(HistoryKind::MenuAnswer);
    entry.menu = menu;
    entry.value = open ? 1.0 : 0.0;
    entry.inTracking = true;
    return Add(entry, thread);
  }
  // What the plugin's own question, outside the menu tracking, was told.
  History& PluginTold(std::uint32_t thread, const char* menu, bool open) {
    HistoryEntry entry = Of(HistoryKind::MenuAnswer);
    entry.menu = menu;
    entry.value = open ? 1.0 : 0.0;
    return Add(entry, thread);
  }
  History& Tracking(std::uint32_t thread, const char* menu, bool open) {
    return Begin(thread, GameCall::MenuTracking)
        .TrackingTold(thread, menu, open)
        .End(thread, GameCall::MenuTracking);
  }
  History& Blocked(bool on) {
    HistoryEntry entry = Of(HistoryKind::HudFlag);
    entry.flag = Standin::HudFlagKind::Blocked;
    entry.value = on ? 1.0 : 0.0;
    return Add(entry, 1);
  }
  History& GameSets(std::int32_t element, double value) {
    HistoryEntry entry = Of(HistoryKind::GameWrite);
    entry.element = element;
    entry.value = value;
    return Add(entry, 1);
  }
  History& PluginWrites(std::uint32_t thread, std::int32_t element, double value) {
    HistoryEntry entry = Of(HistoryKind::PluginWrite);
    entry.element = element;
    entry.value = value;
    return Add(entry, thread);
  }
  // The HUD menu open and every element of it at rest, as after the start-up wait.
  History& AllResting() {
    GameMenu("HUDMenu", true);
    for (std::size_t element = 0; element < HudElements.size(); ++element)
      if (std::string(HudElements[element].menu) == "HUDMenu")
        GameSets(static_cast<std::int32_t>(element), 0.0);
    return *this;
  }
  std::vector<HistoryEntry> entries;

 private:
  static HistoryEntry Of(HistoryKind kind, GameCall call = GameCall::PlayerUpdate) {
    HistoryEntry entry;
    entry.kind = kind;
    entry.call = call;
    return entry;
  }
  History& Add(HistoryEntry entry, std::uint32_t thread) {
    entry.thread = thread;
    entry.time = static_cast<std::int64_t>(entries.size() + 1) * Ms;
    entries.push_back(entry);
    return *this;
  }
};

// The rules' fade out, from the shown level the game set.
History& FadeStepOnThread1(History& history) {
  return history.GameSets(Compass, 1.0)
      .Begin(1, GameCall::PlayerUpdate)
      .PluginWrites(1, Compass, 0.98)
      .End(1, GameCall::PlayerUpdate);
}

struct HideCase {
  const char* what;
  void (*play)(History&);
  bool owed;  // the hide was still to be written when the fade step came
};

const HideCase HideCases[] = {
    {"the menu's own tracking call served it, with nothing to write",
     [](History& h) {
       h.AllResting().GameMenu("SkillsMenu", true).Begin(1, GameCall::MenuTracking);
       h.TrackingTold(1, "SkillsMenu", true).End(1, GameCall::MenuTracking);
       FadeStepOnThread1(h);
     },
     false},
    {"the HUD was blocked as the menu opened",
     [](History& h) {
       h.AllResting().Blocked(true).GameMenu("SkillsMenu", true).Begin(1, GameCall::MenuTracking);
       h.TrackingTold(1, "SkillsMenu", true).End(1, GameCall::MenuTracking).Blocked(false);
       FadeStepOnThread1(h);
     },
     true},
    {"an update on another thread held the HUD while the menu opened",
     [](History& h) {
       h.AllResting().Begin(2, GameCall::PlayerUpdate).GameMenu("SkillsMenu", true);
       h.Begin(1, GameCall::MenuTracking).TrackingTold(1, "SkillsMenu", true).End(1, GameCall::MenuTracking);
       h.GameSets(Compass, 1.0).PluginWrites(2, Compass, 0.98).End(2, GameCall::PlayerUpdate);
     },
     true},
    {"photo mode was left in the same tracking call, after the menu's hide",
     [](History& h) {
       h.AllResting().GameMenu("PhotoModeMenu", true).Begin(1, GameCall::MenuTracking);
       h.TrackingTold(1, "PhotoModeMenu", true).End(1, GameCall::MenuTracking);
       h.GameMenu("PhotoModeMenu", false).GameMenu("DataMenu", true).Begin(1, GameCall::MenuTracking);
       h.TrackingTold(1, "DataMenu", true).TrackingTold(1, "PhotoModeMenu", false);
       h.End(1, GameCall::MenuTracking);
       FadeStepOnThread1(h);
     },
     true},
};

TEST(SoakJudge, AHideAtOnceIsOwedUntilAWriterCouldServeIt) {
  Play::PlayResult result;
  result.started = true;
  for (const HideCase& hide : HideCases) {
    History history;
    hide.play(history);
    std::vector<std::string> found;
    for (const Violation& violation : JudgePlay(result, history.entries))
      if (violation.invariant == Invariant::HideAtOnceFirst) found.push_back(violation.text);
    EXPECT_EQ(found.empty(), !hide.owed) << hide.what << ": " << testing::PrintToString(found);
  }
}

// The HUD menu closes as a menu that hides everything opens, and comes back after that menu has
// closed: the hide kept for it may be written only for another such menu the writer finds open.
struct KeptHideCase {
  const char* what;
  bool openInTheGame;  // DataMenu, for the update only
  bool pluginTold;     // by the update's own question
  bool pulse;
};

const KeptHideCase KeptHideCases[] = {
    {"no menu that hides everything is open", false, false, true},
    {"the update finds DataMenu open", true, true, false},
    {"DataMenu is open, but the update asked nothing", true, false, true},
};

TEST(SoakJudge, AHideKeptPastItsMenuIsWrittenOnlyForAMenuTheWriterFindsOpen) {
  Play::PlayResult result;
  result.started = true;
  Play::DecidedPass shown;
  shown.decisions.fill(VisibilityState::Show);
  result.passes.push_back(shown);
  for (const KeptHideCase& kept : KeptHideCases) {
    History h;
    h.AllResting().GameSets(Compass, 1.0).GameMenu("HUDMenu", false).GameMenu("SkillsMenu", true);
    h.Tracking(1, "SkillsMenu", true).GameMenu("SkillsMenu", false).Tracking(1, "SkillsMenu", false);
    h.GameMenu("HUDMenu", true).Tracking(1, "HUDMenu", true);
    if (kept.openInTheGame) h.GameMenu("DataMenu", true);
    h.Begin(1, GameCall::PlayerUpdate);
    if (kept.pluginTold) h.PluginTold(1, "DataMenu", true);
    h.PluginWrites(1, Compass, 0.0).End(1, GameCall::PlayerUpdate);
    if (kept.openInTheGame) h.GameMenu("DataMenu", false);
    std::vector<std::string> found;
    for (const Violation& violation : JudgePlay(result, h.entries))
      if (violation.invariant == Invariant::NoPulse || violation.invariant == Invariant::HideAtOnceFirst)
        found.push_back(violation.text);
    EXPECT_EQ(!found.empty(), kept.pulse) << kept.what << ": " << testing::PrintToString(found);
  }
}

}  // namespace
}  // namespace Orlendi::Soak
