#include "invariants.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "config/element_motion.h"
#include "config/menu_name_table.h"
#include "hud/element_fade.h"
#include "lines_follow_passes.h"
#include "timeline.h"

namespace Orlendi::Soak {
namespace {

using Play::DecidedPass;
using Play::ElementCount;
using Play::FormatTime;
using Standin::HistoryEntry;
using Standin::HistoryKind;

constexpr std::int64_t Ms = 1'000'000;
// Accepted player updates come at least 25 ms apart; a frame lasts at most
// 50 ms: a running fade steps at least this often while nothing stops it.
constexpr std::int64_t LongestStepGap = 80 * Ms;
// A reveal's window as the passes sample it: a pass or so either way.
constexpr std::int64_t RevealSlack = 100 * Ms;
// Rules passes that may find an element resting between its levels before
// it must move on: each is followed by an apply.
constexpr int RestingPassesAllowed = 4;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::int32_t MenuIndex(const std::string& name) {
  const auto found = MenuNameTable.find(name);
  return found == MenuNameTable.end() ? -1 : found->second;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// What the settings give each element: its levels, times and reveals.
struct ElementTerms {
  ElementMotion motion;
  float revealPoints = 1.0f;
  std::int32_t revealMs = 2500;
  bool dropOnly = false;
};

ElementTerms TermsOf(const Play::PlayResult& result, int element) {
  const ElementSettings& own = result.elements[HudElements[static_cast<std::size_t>(element)].settingsRecord];
  ElementTerms terms;
  terms.motion = MotionOf(own, result.global);
  terms.revealPoints = own.fRevealChangePercent == UseGlobalPercent ? result.global.fRevealChangePercent
                                                                    : own.fRevealChangePercent;
  terms.revealMs = own.tRevealTime == UseGlobalTime ? result.global.tRevealTime : own.tRevealTime;
  terms.dropOnly = own.bRevealOnDropOnly;
  return terms;
}

// The reveals' rules, by their slot in the reveal memory.
constexpr std::array<Rule, RevealCount> RevealRules = [] {
  std::array<Rule, RevealCount> rules{};
  for (std::size_t at = 0; at < RuleCount; ++at)
    if (RevealSlots[at] >= 0) rules[static_cast<std::size_t>(RevealSlots[at])] = RuleRows[at].rule;
  return rules;
}();

RuleSet RevealRuleSet() {
  RuleSet set = 0;
  for (const Rule rule : RevealRules) set |= Bit(rule);
  return set;
}

// A reveal's value as a pass of the rules read it, when the game gave one.
bool WatchedReading(const RuleSnapshot& s, std::size_t slot, float& reading) {
  const GameValue value = RowOf(RevealRules[slot]).watched;
  reading = s.Value(value);
  return s.Given(value) && std::isfinite(reading);
}

class Judge {
 public:
  Judge(const Play::PlayResult& result, std::size_t limit) : result_(result), limit_(limit) {
    for (int element = 0; element < ElementCount; ++element) terms_[element] = TermsOf(result, element);
    values_.fill(1.0);  // the HUD's movies start shown
    lastOwn_.fill(std::numeric_limits<double>::quiet_NaN());
    gameValue_.fill(std::numeric_limits<double>::quiet_NaN());
    fromGame_.fill(true);
  }

  std::vector<Violation> Run(const std::vector<HistoryEntry>& history) {
    const std::vector<DecidedPass>& passes = result_.passes;
    for (const HistoryEntry& entry : history) {
      const std::int64_t time = entry.time - result_.clockAtStart;
      // A pass is recorded after the frame it ran in: every entry of that frame comes first.
      while (nextPass_ < passes.size() && passes[nextPass_].time < time) Pass(passes[nextPass_++]);
      Entry(entry, time);
    }
    while (nextPass_ < passes.size()) Pass(passes[nextPass_++]);
    // The writes of a hide at once and the game's own: moves at their very times.
    const auto broughtByNoPass = [this](int element, const Play::AlphaChange& line) {
      const bool moved = line.kind != Play::ChangeKind::Still && line.kind != Play::ChangeKind::Linger;
      return moved &&
             (hideWrites_[element].count(line.time) != 0 || gameWrites_[element].count(line.time) != 0);
    };
    // At every shown stretch, while its menu lets the lines follow the writes: its line names the
    // rule that holds (which way a line goes and whether it lingers is the timeline's own test).
    for (const Play::MisstatedLine& line : Play::LinesThatMisstateTheirPass(result_, broughtByNoPass)) {
      const bool stretch = line.shown && line.kind != Play::MisstatedLine::Kind::Linger &&
                           line.kind != Play::MisstatedLine::Kind::Way;
      if (stretch && unwritable_.count({line.time, line.element}) == 0)
        Add(Invariant::LinesSayWhatHolds, line.time, line.element, line.text);
    }
    std::stable_sort(violations_.begin(), violations_.end(), [](const Violation& a, const Violation& b) {
      return a.invariant != b.invariant ? a.invariant < b.invariant : a.time < b.time;
    });
    return violations_;
  }

 private:
  // An at-once hide the plugin has reason for and has not yet written whole.
  struct HideAtOnce {
    bool active = false;
    std::string reason;
    std::int64_t since = 0;
    std::set<std::string> menus;  // the hide-all menus it is for, while one is open
    bool photo = false;           // and leaving photo mode
    // Every menu it was for closed as the tracking saw it: a writer still holding it asks the game
    // itself and writes it when it finds one of them open then; otherwise it is spent unwritten.
    bool dormant = false;
    std::int64_t batchCall = -1;  // the game's call the writes came in
    std::set<int> written;
    // A hide-all menu's hide is served in the tracking call that saw the menu open, unless a writer
    // in another call holds the HUD: that call, when it was the only one and nothing changed the
    // game meanwhile, with what it saw then.
    std::int64_t servedIn = -1;
    std::int64_t callsAtRequest = 0;
    std::uint64_t disturbancesAtRequest = 0;
  };

  void Add(Invariant invariant, std::int64_t time, int element, const std::string& text,
           std::int64_t since = -1) {
    if (counts_[static_cast<std::size_t>(invariant)]++ >= limit_) return;
    violations_.push_back(
        {invariant, time,
         FormatTime(time) + " " + (element >= 0 ? std::string(HudElements[element].name) + ": " : "") + text,
         since >= 0 ? since : time - 300 * Ms, element});
  }

  bool MenuOpen(int element) const {
    return open_.count(Lower(HudElements[static_cast<std::size_t>(element)].menu)) != 0;
  }
  bool AtALevel(int element, double value) const {
    const float v = static_cast<float>(value);
    return v == terms_[element].motion.shownAlpha || v == terms_[element].motion.restingAlpha;
  }
  bool WithinLevels(int element, double value) const {
    const ElementMotion& m = terms_[element].motion;
    return value >= std::min(m.shownAlpha, m.restingAlpha) - 1e-6 &&
           value <= std::max(m.shownAlpha, m.restingAlpha) + 1e-6;
  }
  bool AtRest(int element) const {
    return values_[element] == -1.0 ||
           static_cast<float>(values_[element]) == terms_[element].motion.restingAlpha;
  }
  // Whether the menu tracking, which asks each of them, last saw a menu that hides everything open.
  bool AnyHideAllMenuOpen() const {
    for (const std::string& menu : trackingSaw_)
      for (const auto& [name, index] : MenuNameTable)
        if (Lower(name) == menu && HidesAllOnOpen(index)) return true;
    return false;
  }

  // Whether a menu that hides everything is open, and the plugin's own last question of it (not the
  // tracking's) was told so: a reason a writer finds for a hide it holds.
  bool HideAllMenuOpenToThePlugin() const {
    for (const auto& [name, index] : MenuNameTable)
      if (HidesAllOnOpen(index) && open_.count(Lower(name)) != 0 && pluginSaw_.count(Lower(name)) != 0)
        return true;
    return false;
  }

  // Whether an update's motion may write the HUD now: its flags allow it, its menu is open, and no
  // menu while which the plugin leaves the HUD alone is open (photo mode until tracking saw it close).
  bool HudWritable() const {
    if (blocked_ || suspended_ || !ready_ || open_.count("hudmenu") == 0 ||
        trackingSaw_.count("photomodemenu") != 0)
      return false;
    for (const char* menu : SuspendingMenus)
      if (open_.count(Lower(menu)) != 0) return false;
    return true;
  }
  // Every player update under way that has found the HUD unwritable at some moment of it.
  void NoteWritable() {
    if (HudWritable()) return;
    for (auto& [thread, couldWrite] : updateCouldWrite_) couldWrite = false;
  }

  // Every element the HUD can show at rest; never while the HUD menu is closed (nothing is known then).
  bool AllAtRest() const {
    if (open_.count("hudmenu") == 0) return false;
    for (int element = 0; element < ElementCount; ++element)
      if (MenuOpen(element) && !AtRest(element)) return false;
    return true;
  }
  std::int64_t CurrentCall(std::uint32_t thread) const {
    const auto found = calls_.find(thread);
    return found == calls_.end() || found->second.empty() ? -1 : found->second.back();
  }

  void Forget(std::int64_t time) {
    for (auto& samples : samples_) samples.clear();
    for (Linger& linger : lingers_) linger.uncertainSince = time;
  }

  void Entry(const HistoryEntry& entry, std::int64_t time) {
    switch (entry.kind) {
      case HistoryKind::CallBegin:
        calls_[entry.thread].push_back(nextCall_++);
        if (entry.call == Standin::GameCall::PlayerUpdate) updateCouldWrite_[entry.thread] = HudWritable();
        if (entry.call == Standin::GameCall::SaveLoad || entry.call == Standin::GameCall::GameReset) {
          ++disturbances_;
          Forget(time);
        }
        break;
      case HistoryKind::CallEnd: {
        const std::int64_t call = CurrentCall(entry.thread);
        if (hide_.active && hide_.batchCall == call) FinishHide(time);
        // A hide with nothing to write is served by the update that finds everything at rest, when it
        // could write all along: one that could not keeps it for an element that may come (a menu
        // opening meanwhile with its buttons shown). Or by the tracking call that asked for it alone,
        // where the HUD could be written.
        if (hide_.active && hide_.batchCall < 0 && AllAtRest() &&
            ((entry.call == Standin::GameCall::PlayerUpdate && updateCouldWrite_[entry.thread]) ||
             ServedAloneIn(call)))
          hide_ = HideAtOnce{};
        if (entry.call == Standin::GameCall::PlayerUpdate) updateCouldWrite_.erase(entry.thread);
        if (!calls_[entry.thread].empty()) calls_[entry.thread].pop_back();
        break;
      }
      case HistoryKind::MenuState:
        if (entry.value != 0.0) {
          open_.insert(Lower(entry.menu));
        } else {
          open_.erase(Lower(entry.menu));
        }
        ++disturbances_;
        ++standstills_;
        NoteWritable();
        if (entry.menu == "EndGameCreditsMenu") Forget(time);
        break;
      case HistoryKind::HudFlag:
        (entry.flag == Standin::HudFlagKind::Blocked     ? blocked_
         : entry.flag == Standin::HudFlagKind::Suspended ? suspended_
                                                         : ready_) = entry.value != 0.0;
        ++disturbances_;
        ++standstills_;
        NoteWritable();
        break;
      case HistoryKind::GameWrite:
        if (entry.element < 0) break;
        gameWrites_[entry.element].insert(time);
        if (std::isfinite(entry.value) && !WithinLevels(entry.element, entry.value))
          gameValue_[entry.element] = entry.value;
        values_[entry.element] = entry.value;
        fromGame_[entry.element] = true;
        ++disturbances_;
        break;
      case HistoryKind::MenuAnswer:
        MenuAnswer(entry, time);
        NoteWritable();
        break;
      case HistoryKind::Wait:
        Add(Invariant::NoWaitInAGameCall, time, -1,
            "the plugin called " + entry.menu + " inside one of the game's calls (" +
                (entry.value < 0 ? std::string("no time limit") : Number(entry.value) + " ms") + ")");
        break;
      case HistoryKind::PluginWrite:
        if (entry.element >= 0) Write(entry, time);
        break;
    }
  }

  void MenuAnswer(const HistoryEntry& entry, std::int64_t time) {
    const bool open = entry.value != 0.0;
    const std::int32_t index = MenuIndex(entry.menu);
    const std::string name = Lower(entry.menu);
    const bool wasOpenToTracking = trackingSaw_.count(name) != 0;
    const bool wasOpenToAny = anySaw_.count(name) != 0;
    if (entry.inTracking) {
      open ? (void)trackingSaw_.insert(name) : (void)trackingSaw_.erase(name);
    } else {
      open ? (void)pluginSaw_.insert(name) : (void)pluginSaw_.erase(name);
    }
    open ? (void)anySaw_.insert(name) : (void)anySaw_.erase(name);
    if (HidesAllOnOpen(index)) {
      if (open && entry.inTracking && !wasOpenToTracking)
        StartHide(entry.menu + " opened", name, false, time, entry.thread);
      // Every such menu closed again before the hide was written: that reason is gone, the hide
      // spent unless another holds or the writer finds another such menu open.
      if (!open && hide_.active && hide_.batchCall < 0 && !hide_.menus.empty() && !AnyHideAllMenuOpen()) {
        hide_.menus.clear();
        hide_.dormant = !hide_.photo;
      }
    }
    if (HidesAllOnClose(index)) {
      // Left once the tracking has seen it open: a menu that only flashed past an update is not left.
      // The hide of leaving it holds until it is written, whatever the menu does meanwhile.
      if (!open && wasOpenToAny && wasOpenToTracking)
        StartHide("leaving " + entry.menu, "", true, time, entry.thread);
    }
  }

  void StartHide(const std::string& reason, const std::string& menu, bool photo, std::int64_t time,
                 std::uint32_t thread) {
    if (hide_.active && hide_.batchCall >= 0) FinishHide(time);
    if (hide_.dormant) hide_ = HideAtOnce{};
    if (!hide_.active) {
      hide_.active = true;
      hide_.reason = reason;
      hide_.since = time;
    }
    if (!menu.empty()) {
      hide_.menus.insert(menu);
      // Written at once, every reason pending with it, unless another call may hold the HUD.
      std::size_t inFlight = 0;
      for (const auto& [_, calls] : calls_) inFlight += calls.size();
      hide_.servedIn = inFlight == 1 ? CurrentCall(thread) : -1;
      hide_.callsAtRequest = nextCall_;
      hide_.disturbancesAtRequest = disturbances_;
    }
    // Leaving photo mode is written by the next update, whatever was served before it.
    if (photo) hide_.servedIn = -1;
    hide_.photo = hide_.photo || photo;
    for (Linger& linger : lingers_) linger.voidedBy = reason;
  }

  // Whether the hide was written, as far as there was anything to write, by the end of `call`: the
  // call that asked for it, with no other call begun since, and the HUD writable as it was then.
  bool ServedAloneIn(std::int64_t call) const {
    return hide_.servedIn >= 0 && hide_.servedIn == call && nextCall_ == hide_.callsAtRequest &&
           disturbances_ == hide_.disturbancesAtRequest && !blocked_ && !suspended_ && ready_;
  }

  // The hide's writes are over: every element it could write is at rest.
  void FinishHide(std::int64_t time) {
    for (int element = 0; element < ElementCount; ++element) {
      if (!MenuOpen(element) || !open_.count("hudmenu") || hide_.written.count(element) != 0) continue;
      if (!AtRest(element))
        Add(Invariant::HideAtOnceFirst, time, element,
            "the hide at once (" + hide_.reason + ") left it at " + Number(values_[element]),
            hide_.since - 50 * Ms);
    }
    hide_ = HideAtOnce{};
  }

  // Whether the write is one of an at-once hide's; judges the order of those.
  bool HideWrite(const HistoryEntry& entry, std::int64_t time) {
    if (!hide_.active) return false;
    const int element = entry.element;
    const bool resting = static_cast<float>(entry.value) == terms_[element].motion.restingAlpha;
    const std::int64_t call = CurrentCall(entry.thread);
    if (hide_.dormant && !(resting && HideAllMenuOpenToThePlugin())) {
      hide_ = HideAtOnce{};
      return false;
    }
    hide_.dormant = false;
    if (hide_.batchCall < 0 && resting) {
      hide_.batchCall = call;
      hide_.written.insert(element);
      return true;
    }
    if (hide_.batchCall == call && resting && hide_.written.insert(element).second) return true;
    if (hide_.batchCall >= 0) {
      FinishHide(time);
      return false;
    }
    // A write before the hide: only right when the hide had nothing to write.
    if (!AllAtRest())
      Add(Invariant::HideAtOnceFirst, time, element,
          Number(entry.value) + " written before the hide at once (" + hide_.reason + ")",
          hide_.since - 50 * Ms);
    hide_ = HideAtOnce{};
    return false;
  }

  void Write(const HistoryEntry& entry, std::int64_t time) {
    const int element = entry.element;
    const double value = entry.value;
    const double previous = values_[element];
    if (entry.hudBlocked || entry.hudSuspended || !entry.hudReady || !entry.menuOpen) {
      const std::string why = entry.hudBlocked     ? "the HUD blocked"
                              : entry.hudSuspended ? "the HUD suspended"
                              : !entry.hudReady    ? "the HUD not ready"
                                                   : entry.menu + " closed";
      Add(Invariant::WrittenOnlyWhenAllowed, time, element, Number(value) + " written with " + why);
    }
    // A fade may start from a value the game left outside the levels, and comes in from there.
    const double game = gameValue_[element];
    const ElementMotion& levels = terms_[element].motion;
    const double top = std::max(levels.shownAlpha, levels.restingAlpha);
    const double bottom = std::min(levels.shownAlpha, levels.restingAlpha);
    const bool fromTheGamesValue =
        std::isfinite(game) && !WithinLevels(element, game) &&
        (game > top ? value <= game && value >= bottom : value >= game && value <= top);
    if (!std::isfinite(value) || (!WithinLevels(element, value) && !fromTheGamesValue))
      Add(Invariant::AlphaWithinLevels, time, element,
          Number(value) + " written, outside its levels " + Number(terms_[element].motion.restingAlpha) +
              " to " + Number(terms_[element].motion.shownAlpha));
    if (WithinLevels(element, value)) gameValue_[element] = std::numeric_limits<double>::quiet_NaN();
    if (previous == -1.0)
      Add(Invariant::AlphaWithinLevels, time, element, "written over the -1 the game left there");

    const bool inHide = HideWrite(entry, time);
    if (inHide) hideWrites_[element].insert(time);
    // A fade under way when the game set a value of its own steps on along its way (its direction
    // from the plugin's last write, a step on from it); at rest, the plugin starts from the game's.
    const bool fadeOnward = fromGame_[element] && lastDirection_[element] != 0 &&
                            OneStepOn(element, lastOwn_[element], value, lastDirection_[element], time);
    const double from = fadeOnward ? lastOwn_[element] : previous;
    const int direction = value > from ? 1 : value < from ? -1 : 0;
    // A move that began at a value of the game's goes its own way to the level: from outside the
    // levels, in no longer than the fade's time.
    if (fromGame_[element]) {
      // One the plugin steps on past the game's value stays that move.
      if (!(fadeOnward && gameMove_[element]))
        gameMove_[element] = std::isfinite(previous) && !WithinLevels(element, previous);
    } else if (direction != lastDirection_[element] || AtALevel(element, previous)) {
      gameMove_[element] = false;
    }
    // A move from a value the game left within the levels turns as the decided set says; its
    // steps are the fade's own only from the plugin's last write (the game may have set one mid-way).
    const bool judged = !inHide && std::isfinite(previous) && WithinLevels(element, previous);
    if (judged) {
      if (!fromGame_[element] && !gameMove_[element]) Steps(element, time, previous, value, direction);
      if (direction != lastDirection_[element] || (fromGame_[element] && !fadeOnward))
        Turn(element, time, direction);
    }
    values_[element] = value;
    lastOwn_[element] = value;
    fromGame_[element] = false;
    lastDirection_[element] = inHide ? 0 : direction;
    lastWrite_[element] = time;
    disturbancesAtWrite_[element] = disturbances_;
    standstillsAtWrite_[element] = standstills_;
    restingPasses_[element] = 0;
  }

  // Whether `value` is a fade's next step from `from` in `direction`, made at `time`.
  bool OneStepOn(int element, double from, double value, int direction, std::int64_t time) const {
    const ElementMotion& motion = terms_[element].motion;
    const std::int32_t fadeMs = direction > 0 ? motion.fadeInMs : motion.fadeOutMs;
    // A fade under way steps at every accepted update: not after a pause longer than that, unless
    // the HUD or its menus changed meanwhile (its clock may have stood still: then it moves one step).
    const std::int64_t since = time - lastWrite_[element];
    const bool stoodStill = since > LongestStepGap && standstills_ != standstillsAtWrite_[element];
    if (!std::isfinite(from) || fadeMs <= 0 || (value - from) * direction <= 0 ||
        (since > LongestStepGap && !stoodStill))
      return false;
    // A move from a value the game left outside the levels goes faster than the fade's own way,
    // to arrive in the fade's time: any step on towards the levels is its next.
    if (gameMove_[element]) return true;
    const double way = std::fabs(static_cast<double>(motion.shownAlpha) - motion.restingAlpha);
    const std::int64_t moved = stoodStill ? FadeStepNs : since;
    const double step =
        way * static_cast<double>(moved + FadeStepNs + Ms) / (fadeMs * static_cast<double>(Ms));
    return std::fabs(value - from) <= step + 1e-4;
  }

  // A fade moves at its speed, by a step per accepted update, until it arrives.
  void Steps(int element, std::int64_t time, double previous, double value, int direction) {
    const ElementMotion& motion = terms_[element].motion;
    const std::int32_t fadeMs = direction > 0 ? motion.fadeInMs : motion.fadeOutMs;
    const double way = std::fabs(static_cast<double>(motion.shownAlpha) - motion.restingAlpha);
    const std::int64_t since = time - lastWrite_[element];
    if (fadeMs > 0) {
      const double allowed =
          way * static_cast<double>(since + FadeStepNs + Ms) / (fadeMs * static_cast<double>(Ms));
      if (std::fabs(value - previous) > allowed + 1e-4)
        Add(Invariant::FadesStepAndArrive, time, element,
            "jumped from " + Number(previous) + " to " + Number(value) + " in " + Number(since / 1e6) +
                " ms (a fade of " + std::to_string(fadeMs) + " ms goes " + Number(allowed) + ")");
    }
    if (direction == lastDirection_[element] && !AtALevel(element, previous) &&
        disturbances_ == disturbancesAtWrite_[element] && since > LongestStepGap)
      Add(Invariant::FadesStepAndArrive, time, element,
          "a running fade got no step for " + Number(since / 1e6) + " ms, at " + Number(previous));
  }

  // A move that begins: towards shown or towards hidden, each as the last
  // decided set says, and a reveal only after a real change.
  void Turn(int element, std::int64_t time, int direction) {
    if (lastPass_ == nullptr || direction == 0) return;
    const DecidedPass& pass = *lastPass_;
    const VisibilityState decided = pass.decisions[element];
    const std::string set = " (the last set, at " + FormatTime(pass.time) + ", says " +
                            (decided == VisibilityState::Show ? "shown" : "hidden") + ")";
    if (direction < 0) {
      if (decided == VisibilityState::Show)
        Add(Invariant::NoPulse, time, element, "begins to hide while nothing hides it" + set);
      return;
    }
    if (decided != VisibilityState::Show) {
      Add(Invariant::NoPulse, time, element, "begins to show while nothing shows it" + set);
      return;
    }
    if (!pass.rulesRead || pass.allShown != AllShownReason::None) return;
    const RuleSet holding = pass.holding[static_cast<std::size_t>(element)];
    // Shown by its linger alone (rules that held while nothing could be written): whether it may
    // linger is the linger's own invariant.
    if (holding == 0) return;
    if ((holding & ~RevealRuleSet()) != 0) return;
    for (std::size_t slot = 0; slot < RevealCount; ++slot)
      if (Holds(holding, RevealRules[slot]) && RealChange(element, slot, pass.time)) return;
    Add(Invariant::NoPulse, time, element,
        "revealed by \"" + pass.rules[static_cast<std::size_t>(element)] +
            "\" with no change of that size within its reveal time");
  }

  // Whether the value changed by the reveal's points within its time, as
  // the passes since the last load read it, and recently enough to hold at `at`.
  bool RealChange(int element, std::size_t slot, std::int64_t at) const {
    const ElementTerms& terms = terms_[element];
    const std::int64_t window = terms.revealMs * Ms + RevealSlack;
    const auto& samples = samples_[slot];
    const auto from = [&samples](std::int64_t time) {
      return std::lower_bound(samples.begin(), samples.end(), time,
                              [](const Sample& sample, std::int64_t t) { return sample.time < t; });
    };
    for (auto c = from(at - window); c != samples.end() && c->time <= at; ++c) {
      for (auto b = from(c->time - window); b != c; ++b) {
        if (b->segment != c->segment) continue;
        const float change = c->value - b->value;
        if (terms.dropOnly ? -change >= terms.revealPoints - 1e-4f
                           : std::fabs(change) >= terms.revealPoints - 1e-4f)
          return true;
      }
    }
    return false;
  }

  // What a linger may be: after the rules' own end, within its time, with no
  // peek, toggle or at-once hide since.
  struct Linger {
    std::int64_t lastHeld = -1;        // the last rules pass whose rules held it
    std::string voidedBy;              // since then: what forbids a linger
    std::int64_t uncertainSince = -1;  // since then: a load, a reset, everything shown
  };

  void Pass(const DecidedPass& pass) {
    if (pass.stored) lastPass_ = &pass;
    if (!pass.rulesRead) {
      for (Linger& linger : lingers_) {
        if (pass.peekKeyDown)
          linger.voidedBy = "the peek key";
        else if (pass.manualOverride)
          linger.voidedBy = "the toggle key";
        else
          linger.uncertainSince = pass.time;
      }
      return;
    }
    for (std::size_t slot = 0; slot < RevealCount; ++slot) {
      float reading = 0.0f;
      if (WatchedReading(pass.snapshot, slot, reading)) {
        samples_[slot].push_back({pass.time, reading, segments_[slot]});
      } else {
        ++segments_[slot];  // a value that comes back after none starts the count again
      }
    }
    const bool everythingShown = pass.allShown != AllShownReason::None || !pass.inWorld;
    for (int element = 0; element < ElementCount; ++element) {
      Linger& linger = lingers_[element];
      const std::size_t index = static_cast<std::size_t>(element);
      if (everythingShown) {
        linger.uncertainSince = pass.time;
        continue;
      }
      if (pass.stored) Rests(element, pass);
      if (!MenuOpen(element) || open_.count("hudmenu") == 0) unwritable_.insert({pass.time, element});
      if (pass.holding[index] != 0) {
        linger = Linger{pass.time, {}, -1};
        continue;
      }
      if (!pass.stored) continue;
      const bool lingers = pass.decisions[index] == VisibilityState::Show;
      const std::int32_t lingerMs = terms_[element].motion.lingerMs;
      if (linger.lastHeld < 0 || linger.uncertainSince >= linger.lastHeld) continue;
      const bool within = pass.time - linger.lastHeld < static_cast<std::int64_t>(lingerMs) * Ms;
      const bool may = within && linger.voidedBy.empty();
      const std::string since =
          std::to_string((pass.time - linger.lastHeld) / Ms) + " ms after its rules last held";
      if (lingers && !may)
        Add(Invariant::LingerAsItSays, pass.time, element,
            "lingers " + since +
                (linger.voidedBy.empty() ? ", past its " + std::to_string(lingerMs) + " ms"
                                         : ", though " + linger.voidedBy + " came between"),
            linger.lastHeld - 50 * Ms);
      if (!lingers && may)
        Add(Invariant::LingerAsItSays, pass.time, element,
            "hidden " + since + ", within its linger of " + std::to_string(lingerMs) + " ms",
            linger.lastHeld - 50 * Ms);
    }
  }

  // An element between its levels moves on at the next apply.
  void Rests(int element, const DecidedPass& pass) {
    const double value = values_[element];
    if (fromGame_[element] || !std::isfinite(value) || AtALevel(element, value) || !MenuOpen(element) ||
        !open_.count("hudmenu") || blocked_ || suspended_ || !ready_)
      return;
    if (++restingPasses_[element] == RestingPassesAllowed)
      Add(Invariant::FadesStepAndArrive, pass.time, element,
          "rests at " + Number(value) + " since " + FormatTime(lastWrite_[element]) + " through " +
              std::to_string(RestingPassesAllowed) + " passes of the rules");
  }

  const Play::PlayResult& result_;
  std::size_t limit_;
  std::vector<Violation> violations_;
  std::array<std::size_t, 8> counts_{};
  std::array<ElementTerms, ElementCount> terms_;
  std::size_t nextPass_ = 0;
  const DecidedPass* lastPass_ = nullptr;
  // The game as the history tells it.
  std::set<std::string> open_;  // lower-cased
  bool blocked_ = false, suspended_ = false, ready_ = true;
  std::map<std::uint32_t, std::vector<std::int64_t>> calls_;  // per thread, the calls it is in
  std::map<std::uint32_t, bool> updateCouldWrite_;  // per thread, its player update under way: found the
                                                    // HUD writable all along so far
  std::int64_t nextCall_ = 0;
  std::uint64_t disturbances_ = 0;  // the game's changes of what may be written
  std::uint64_t standstills_ = 0;   // of those, the menus' and the HUD's, which may stop the fades' clock
  std::set<std::string> trackingSaw_, anySaw_, pluginSaw_;
  HideAtOnce hide_;
  // Per element.
  std::array<double, ElementCount> values_{};
  std::array<double, ElementCount> lastOwn_{};  // the plugin's last write
  std::array<double, ElementCount>
      gameValue_{};  // a value the game left outside the levels, until the plugin is back within
  std::array<bool, ElementCount> fromGame_{};
  std::array<bool, ElementCount> gameMove_{};  // its move began at a value of the game's outside its levels
  std::array<int, ElementCount> lastDirection_{};
  std::array<std::int64_t, ElementCount> lastWrite_{};
  std::array<std::uint64_t, ElementCount> disturbancesAtWrite_{}, standstillsAtWrite_{};
  std::array<int, ElementCount> restingPasses_{};
  std::array<Linger, ElementCount> lingers_{};
  std::array<std::set<std::int64_t>, ElementCount> hideWrites_, gameWrites_;  // when
  std::set<std::pair<std::int64_t, int>> unwritable_;  // a pass's elements whose menu was closed
  // Per reveal: what the rules passes read of its value since the last load, in stretches of passes
  // that each read it.
  struct Sample {
    std::int64_t time;
    float value;
    int segment;
  };
  std::array<std::vector<Sample>, RevealCount> samples_;
  std::array<int, RevealCount> segments_{};
};

}  // namespace

std::string InvariantName(Invariant invariant) {
  switch (invariant) {
    case Invariant::WrittenOnlyWhenAllowed:
      return "nothing is written while the HUD may not be";
    case Invariant::AlphaWithinLevels:
      return "every alpha written lies within its levels";
    case Invariant::HideAtOnceFirst:
      return "a hide at once comes whole and first";
    case Invariant::FadesStepAndArrive:
      return "a fade steps and arrives";
    case Invariant::NoPulse:
      return "no pulse: every move is what decides the element";
    case Invariant::LingerAsItSays:
      return "a linger only after the rules' own end";
    case Invariant::NoWaitInAGameCall:
      return "no wait on a game thread";
    case Invariant::LinesSayWhatHolds:
      return "the timeline names the rule that holds at every shown stretch";
  }
  return "?";
}

std::string DescribeStretch(const Play::PlayResult& result, const std::vector<Standin::HistoryEntry>& history,
                            std::int64_t from, std::int64_t to, int only, std::size_t limit) {
  std::vector<std::pair<std::int64_t, std::string>> lines;
  const auto element = [](std::int32_t index) {
    return index >= 0 ? std::string(HudElements[static_cast<std::size_t>(index)].name)
                      : std::string("another variable");
  };
  for (const HistoryEntry& entry : history) {
    const std::int64_t time = entry.time - result.clockAtStart;
    if (time < from || time > to) continue;
    const bool write = entry.kind == HistoryKind::PluginWrite || entry.kind == HistoryKind::GameWrite;
    if (only >= 0 && ((write && entry.element != only) || entry.kind == HistoryKind::CallBegin ||
                      entry.kind == HistoryKind::CallEnd))
      continue;
    std::string text = "thread " + std::to_string(entry.thread) + ": ";
    switch (entry.kind) {
      case HistoryKind::PluginWrite:
        text += "plugin writes " + element(entry.element) + " " + Number(entry.value) +
                (entry.hudBlocked ? " (HUD blocked)" : "") + (!entry.menuOpen ? " (menu closed)" : "");
        break;
      case HistoryKind::GameWrite:
        text += "game sets " + element(entry.element) + " " + Number(entry.value);
        break;
      case HistoryKind::MenuAnswer:
        text += std::string(entry.inTracking ? "tracking" : "plugin") + " told " + entry.menu +
                (entry.value != 0 ? " open" : " closed");
        break;
      case HistoryKind::MenuState:
        text += "game " + std::string(entry.value != 0 ? "opens " : "closes ") + entry.menu;
        break;
      case HistoryKind::HudFlag:
        text += std::string("HUD ") +
                (entry.flag == Standin::HudFlagKind::Blocked     ? "blocked"
                 : entry.flag == Standin::HudFlagKind::Suspended ? "suspended"
                                                                 : "ready") +
                (entry.value != 0 ? " on" : " off");
        break;
      case HistoryKind::CallBegin:
      case HistoryKind::CallEnd: {
        static const char* const names[] = {"player update", "menu tracking", "save/load", "game reset"};
        text += std::string(entry.kind == HistoryKind::CallBegin ? "begin " : "end ") +
                names[static_cast<int>(entry.call)];
        break;
      }
      case HistoryKind::Wait:
        text += "plugin waits in " + entry.menu;
        break;
    }
    lines.push_back({time, text});
  }
  for (const DecidedPass& pass : result.passes) {
    if (pass.time < from || pass.time > to) continue;
    std::string text =
        std::string("  after the frame: a set decided") + (pass.rulesRead ? " by the rules" : "") +
        (pass.peekKeyDown ? ", peek key down" : "") +
        (pass.manualOverride ? (pass.manualShow ? ", shown by hand" : ", hidden by hand") : "") + ":";
    if (!pass.stored) text = "  after the frame: a pass of the rules that stored nothing:";
    for (int index = 0; index < ElementCount; ++index) {
      if (only >= 0 && index != only) continue;
      const VisibilityState decided = pass.decisions[index];
      text += std::string(" ") + (decided == VisibilityState::Show   ? "shown"
                                  : decided == VisibilityState::Hide ? "hidden"
                                                                     : "-");
      if (only >= 0 && pass.rulesRead)
        text += " (" + (pass.rules[index].empty() ? std::string("no rule") : pass.rules[index]) + ")";
    }
    lines.push_back({pass.time, text});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  std::size_t shown = 0;
  for (const auto& [time, line] : lines) {
    if (++shown > limit) {
      text += "      ... " + std::to_string(lines.size() - limit) + " more\n";
      break;
    }
    text += "      " + FormatTime(time) + " " + line + "\n";
  }
  return text;
}

std::vector<Violation> JudgePlay(const Play::PlayResult& result,
                                 const std::vector<Standin::HistoryEntry>& history, std::size_t limit) {
  return Judge(result, limit).Run(history);
}

}  // namespace Orlendi::Soak
