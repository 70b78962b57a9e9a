#include "hud/element_alpha.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "config/element_motion.h"
#include "host/clock.h"
#include "hud/element_fade.h"
#include "hud/movie_access.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace Orlendi {

namespace {
// The HUD's nine elements share one menu, the sit-and-wait buttons another.
constexpr const char* HudMenuName = InfoOf(HudElement::TopCenterGroup).menu;
constexpr const char* SitWaitMenuName = InfoOf(HudElement::ButtonBar).menu;
}  // namespace

namespace {

// The at-once hide not yet written, as the bits of its reasons (who sets and
// clears it: state/locks.h). Release on the set and acquire on the exchange: a
// holder that takes it sees the decisions the requester marked before it.
std::atomic<std::uint8_t> hideAtOncePending{0};

// What one motion pass does to the elements.
struct MotionPass {
  const Decisions* decisions = nullptr;  // the apply phase's set, not stale
  bool hideNow = false;                  // the at-once hide: every element to its resting level
  std::int64_t now = 0;
};

// A hide that only hide-all menus asked for has lost its reason once none is
// open: written now, it would hide an element no rule hides, to fade it back.
bool HideStillHolds(std::uint8_t reasons) {
  return (reasons & static_cast<std::uint8_t>(HideReason::LeftPhotoMode)) != 0 || HideAllMenuOpen();
}

float RestingAlphaFor(HudElement element, bool underPassLock) {
  // A hide-all served outside a pass has no PassLock: it reads the levels
  // every adoption publishes for it.
  return underPassLock ? AdoptedMotion(element).restingAlpha : PublishedRestingAlpha(element);
}

// A reload changed the levels or the times under a running fade: it goes on
// from where it stands towards its side's new level, at the new speed (or is
// there at once, with no time). False when it ended here.
bool GoOnUnderAdoptedMotion(HudElement element, float current, const char* alphaPath, void* menu,
                            std::int64_t now) {
  ElementFade& fade = fadeState.elements[static_cast<std::size_t>(element)];
  const ElementMotion& motion = AdoptedMotion(element);
  const float target = fade.towardsShown ? motion.shownAlpha : motion.restingAlpha;
  const std::int32_t fadeMs = fade.towardsShown ? motion.fadeInMs : motion.fadeOutMs;
  if (fade.to == target && fade.wayMs == fadeMs) return true;
  if (fadeMs <= 0 || current == target || std::isnan(current)) {
    StopFade(element);
    if (current != target) OverwriteMovieNumber(alphaPath, target, menu);
    return false;
  }
  const bool towardsShown = fade.towardsShown;
  StartFade(element, current, target,
            FadeDurationNs(fadeMs, current, target, motion.shownAlpha, motion.restingAlpha), now);
  fade.towardsShown = towardsShown;
  fade.wayMs = fadeMs;
  return true;
}

// One element, one step: one read of its alpha and at most one write, over
// the number just read. A
// decision starts it towards its level (a fade already heading there runs
// on; one heading elsewhere turns from where it is, in this same step); a
// running fade moves on. The game's -1.0 and a variable that cannot be read
// stop its fade and leave it alone.
void MoveElement(HudElement element, void* menu, const MotionPass& pass, bool underPassLock) {
  const auto index = static_cast<std::size_t>(element);
  const VisibilityState decision =
      pass.decisions != nullptr ? (*pass.decisions)[index] : VisibilityState::Undecided;
  ElementFade& fade = fadeState.elements[index];
  if (!pass.hideNow && decision == VisibilityState::Undecided && !fade.running) return;

  const HudElementInfo& display = HudElements[index];
  float current = -1.0f;
  if (!GetMovieNumber(display.menu, display.alphaPath, &current, menu) || current == -1.0f) {
    return StopFade(element);
  }
  if (pass.hideNow) {
    // Written only when it would change; a NaN never compares equal, so it is replaced.
    const float resting = RestingAlphaFor(element, underPassLock);
    if (current != resting) OverwriteMovieNumber(display.alphaPath, resting, menu);
    return;
  }
  if (decision != VisibilityState::Undecided) {
    const ElementMotion& motion = AdoptedMotion(element);
    const bool show = decision == VisibilityState::Show;
    const float target = show ? motion.shownAlpha : motion.restingAlpha;
    if (!fade.running || fade.to != target) {
      if (current == target) return StopFade(element);
      const std::int32_t fadeMs = show ? motion.fadeInMs : motion.fadeOutMs;
      // A NaN or an infinity has no way to the target (a fade from it is NaN
      // all the way): it is replaced at once. A refused write is left to a
      // later call.
      if (fadeMs <= 0 || !std::isfinite(current)) {
        StopFade(element);
        OverwriteMovieNumber(display.alphaPath, target, menu);
        return;
      }
      StartFade(element, current, target,
                FadeDurationNs(fadeMs, current, target, motion.shownAlpha, motion.restingAlpha), pass.now);
      fade.towardsShown = show;
      fade.wayMs = fadeMs;
    }
  } else if (underPassLock && !GoOnUnderAdoptedMotion(element, current, display.alphaPath, menu, pass.now)) {
    return;
  }
  // The fade moves on before the write: a game call may reach menu tracking,
  // which leaves its hide for this holder to serve after the step.
  const float value = AdvanceFade(element, pass.now);
  if (value != current) OverwriteMovieNumber(display.alphaPath, value, menu);
}

bool AnyFadeRunningIn(const decltype(SitWaitWriteOrder)& order) {
  for (HudElement element : order) {
    if (fadeState.elements[static_cast<std::size_t>(element)].running) return true;
  }
  return false;
}

// The holder of ApplyLock moves the elements. An at-once hide is taken first
// and stops every fade before anything else is written; it goes back to
// pending when nothing can be written. A closed menu ends its elements' fades:
// the next decision starts afresh from whatever the movie holds then.
void Move(HudGate& gate, const TakenDecisions& taken, std::int64_t now, bool underPassLock) {
  MotionPass pass;
  pass.now = now;
  // Looked at before it is taken: an update with no hide pending writes nothing shared.
  const std::uint8_t hideReasons = hideAtOncePending.load(std::memory_order_acquire) != 0
                                       ? hideAtOncePending.exchange(0, std::memory_order_acq_rel)
                                       : std::uint8_t{0};
  pass.hideNow = hideReasons != 0;
  if (pass.hideNow) StopAllFades();
  const auto keepHidePending = [&] {
    if (pass.hideNow) hideAtOncePending.fetch_or(hideReasons, std::memory_order_release);
  };
  if (!gate.mayWrite()) {
    keepHidePending();
    return PauseFades();
  }
  void* hudMenu = IsMenuOpenByName(HudMenuName) ? FindMenuByName(HudMenuName) : nullptr;
  if (hudMenu == nullptr) {
    keepHidePending();
    return StopAllFades();
  }
  // A set written after this one was taken wins; so does the at-once hide,
  // which came after it or is older than nothing the set says, also when it
  // is spent: the next pass decides afresh.
  const bool hidden = pass.hideNow;
  pass.hideNow = hidden && HideStillHolds(hideReasons);
  if (taken.taken && !hidden &&
      evaluationState.decisionGeneration.load(std::memory_order_acquire) == taken.generation) {
    pass.decisions = &taken.decisions;
  }
  for (HudElement element : HudMenuWriteOrder) {
    // A hide asked for meanwhile (from inside a game call of this pass) is
    // served before anything more is written.
    if (!pass.hideNow && hideAtOncePending.load(std::memory_order_acquire) != 0) return;
    MoveElement(element, hudMenu, pass, underPassLock);
  }
  // The buttons' menu is asked whenever something is applied, and for a step
  // only while one of them fades.
  const bool applying = pass.hideNow || pass.decisions != nullptr;
  if (!applying && !AnyFadeRunningIn(SitWaitWriteOrder)) return;
  void* sitWaitMenu = IsMenuOpenByName(SitWaitMenuName) ? FindMenuByName(SitWaitMenuName) : nullptr;
  for (HudElement element : SitWaitWriteOrder) {
    if (sitWaitMenu == nullptr) {
      StopFade(element);
    } else {
      MoveElement(element, sitWaitMenu, pass, underPassLock);
    }
  }
}

// Holds ApplyLock for a scope; before it lets go it serves every request left
// on the lock meanwhile (an at-once hide asked for on another thread, or from
// inside one of this holder's game calls).
class ApplyLockScope {
 public:
  ApplyLockScope() : held_(ApplyLock.try_lock()) {}
  // For a requester that found the lock free and took it.
  struct Taken {};
  explicit ApplyLockScope(Taken) : held_(true) {}
  ~ApplyLockScope() {
    if (!held_) return;
    while (ApplyLock.unlockOrTakeRequest()) ServeRequest();
  }
  ApplyLockScope(const ApplyLockScope&) = delete;
  ApplyLockScope& operator=(const ApplyLockScope&) = delete;
  explicit operator bool() const { return held_; }

  // A request is an at-once hide, served with the levels every adoption
  // publishes: the holder may be a menu-tracking thread without PassLock.
  static void ServeRequest() {
    if (hideAtOncePending.load(std::memory_order_acquire) == 0) return;  // written already
    try {
      HudGate gate = HudGate::OutsideAnUpdate();
      Move(gate, TakenDecisions{}, MonotonicNow(), false);
    } catch (...) {
      // Only the game's calls run here; nothing of ours throws, and nothing
      // may unwind out of a scope's end.
    }
  }

 private:
  bool held_;
};

bool NothingToMove(const TakenDecisions& taken) {
  return !taken.taken && !AnyFadeRunning() && hideAtOncePending.load(std::memory_order_acquire) == 0;
}

}  // namespace

void RunMotionStage(HudGate& gate, const TakenDecisions& taken, std::int64_t now) {
  if (NothingToMove(taken)) return;
  // A busy lock belongs to a writer that moves the elements itself; an at-once
  // hide stays pending for it or for the next update.
  ApplyLockScope lock;
  if (!lock) return;
  Move(gate, taken, now, true);
}

void RequestHideAtOnce(HideReason reason, bool writeNow) {
  hideAtOncePending.fetch_or(static_cast<std::uint8_t>(reason), std::memory_order_release);
  if (!writeNow) return;
  // Never waits: a holder, on any thread (this one included), takes the
  // request before it lets go.
  if (!ApplyLock.requestOrLock()) return;
  ApplyLockScope lock{ApplyLockScope::Taken{}};
  ApplyLockScope::ServeRequest();
}

bool HideAtOncePending() { return hideAtOncePending.load(std::memory_order_acquire) != 0; }

void ApplyElementAlphas() {
  TakenDecisions taken;
  taken.taken = true;
  UnderStateLock([&] {
    taken.decisions = PendingDecisions();
    taken.generation = evaluationState.decisionGeneration.load(std::memory_order_relaxed);
  });
  HudGate gate = HudGate::OutsideAnUpdate();
  RunMotionStage(gate, taken, MonotonicNow());
}

void StepElementFades() {
  HudGate gate = HudGate::OutsideAnUpdate();
  RunMotionStage(gate, TakenDecisions{}, MonotonicNow());
}

}  // namespace Orlendi
