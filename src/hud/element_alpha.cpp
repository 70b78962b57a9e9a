#include "hud/element_alpha.h"

#include <cmath>
#include <cstdint>

#include "config/element_motion.h"
#include "host/addresses.h"
#include "host/clock.h"
#include "host/game_functions.h"
#include "host/host_module.h"
#include "hud/element_fade.h"
#include "hud/movie_access.h"
#include "state/evaluation_state.h"
#include "state/locks.h"

namespace Orlendi {

namespace {
constexpr const char* HudMenuName = "HUDMenu";
constexpr const char* SitWaitMenuName = "SitWaitMenu";
}  // namespace

// In HudElement order. The quest marker's display object is the only one named
// without "_mc" in the game's movie.
const std::array<ElementDisplay, HudElementCount> ElementDisplayPath = {{
    {HudMenuName, "root1.TopCenterGroup_mc.alpha"},
    {HudMenuName, "root1.BottomLeftGroup_mc.alpha"},
    {HudMenuName, "root1.RightMeters_mc.alpha"},
    {HudMenuName, "root1.CenterGroup_mc.alpha"},
    {HudMenuName, "root1.HitAndKillIndicator_mc.alpha"},
    {HudMenuName, "root1.RolloverWidget_mc.alpha"},
    {HudMenuName, "root1.EnemyHealthHolder_mc.alpha"},
    {HudMenuName, "root1.FloatingQuestMarkerBase.alpha"},
    {HudMenuName, "root1.SocialCommandIcons_mc.alpha"},
    {SitWaitMenuName, "root1.ButtonBar_mc.alpha"},
    {SitWaitMenuName, "root1.ButtonBackground_mc.alpha"},
}};

namespace {

// RightMeters is written before BottomLeftGroup, unlike the HudElement order.
constexpr HudElement HudMenuApplyOrder[] = {
    HudElement::TopCenterGroup,      HudElement::RightMeters,
    HudElement::BottomLeftGroup,     HudElement::CenterGroup,
    HudElement::HitAndKillIndicator, HudElement::RolloverWidget,
    HudElement::EnemyHealthHolder,   HudElement::FloatingQuestMarkerBase,
    HudElement::SocialCommandIcons,
};
constexpr HudElement SitWaitApplyOrder[] = {HudElement::ButtonBar, HudElement::ButtonBackground};
static_assert(std::size(HudMenuApplyOrder) == HudMenuElementCount);
static_assert(std::size(HudMenuApplyOrder) + std::size(SitWaitApplyOrder) == HudElementCount);

bool HudMayBeWritten() {
  if (Game::HudBlockingQuery()) return false;
  return ReadHostData<std::uint8_t>(HostOffset::HudSuspendFlag) == 0;
}

// Starts the element towards its decision's level. Without a fade time (the
// built-in default) or when the decisions are to be written at once, the level
// is written now; otherwise a fade starts from the value read back, counted
// from the evaluation that decided it, and writes its first step now. A fade
// already heading there is left to run; one heading elsewhere (already stepped
// on this update) turns from where it is, its first new step on the next.
void ApplyElement(HudElement element, VisibilityState decision, void* menu, bool atOnce,
                  const ElementMotion& motion) {
  const auto index = static_cast<std::size_t>(element);
  if (decision == VisibilityState::Undecided) return;

  const ElementDisplay& display = ElementDisplayPath[index];
  float current = -1.0f;
  if (!GetMovieNumber(display.menu, display.path, &current, menu)) return;
  // -1.0 is left alone whatever the decision.
  if (current == -1.0f) return StopFade(element);
  const bool show = decision == VisibilityState::Show;
  const float target = show ? motion.shownAlpha : motion.restingAlpha;
  const ElementFade& fade = fadeState.elements[index];
  if (fade.running && fade.to == target) return;
  // Written only when it would change; a NaN never compares equal, so it is replaced.
  if (current == target) return StopFade(element);
  const std::int32_t fadeMs = atOnce ? 0 : (show ? motion.fadeInMs : motion.fadeOutMs);
  // A NaN has no way to the target: it is replaced at once.
  if (fadeMs <= 0 || std::isnan(current)) {
    StopFade(element);
    // A refused write is left to a later call.
    SetMovieNumber(display.menu, display.path, target, menu);
    return;
  }
  const std::int64_t now = MonotonicNow();
  if (fade.running) return StartFade(element, current, target, fadeMs, now);
  StartFade(element, current, target, fadeMs, now - FadeStepNs);
  SetMovieNumber(display.menu, display.path, AdvanceFade(element, now), menu);
}

// One step of the element's running fade. A value that cannot be read, or the
// game's -1.0, ends the fade and leaves the element as it is.
void StepElement(HudElement element, void* menu, std::int64_t now) {
  const auto index = static_cast<std::size_t>(element);
  if (!fadeState.elements[index].running) return;
  const ElementDisplay& display = ElementDisplayPath[index];
  float current = -1.0f;
  if (!GetMovieNumber(display.menu, display.path, &current, menu) || current == -1.0f)
    return StopFade(element);
  // The state moves on before the write: a game call may reach menu tracking,
  // which can end this fade meanwhile.
  const float value = AdvanceFade(element, now);
  SetMovieNumber(display.menu, display.path, value, menu);
}

bool SitWaitFadeRunning() {
  for (HudElement element : SitWaitApplyOrder) {
    if (fadeState.elements[static_cast<std::size_t>(element)].running) return true;
  }
  return false;
}

// Every decided element of `decisions` towards its level. Decisions to be
// written at once are all Hide (the hide-all menus, photo mode): no fade may go
// on under them, also when nothing can be written now. The caller holds ApplyLock.
using Motions = std::array<ElementMotion, HudElementCount>;

void ApplyDecisionSet(const Decisions& decisions, bool atOnce, const Motions& motions) {
  if (atOnce) StopAllFades();
  if (!HudMayBeWritten()) return;
  if (!IsMenuOpenByName(HudMenuName)) return;
  void* hudMenu = FindMenuByName(HudMenuName);
  if (hudMenu == nullptr) return;
  for (HudElement element : HudMenuApplyOrder) {
    const auto index = static_cast<std::size_t>(element);
    ApplyElement(element, decisions[index], hudMenu, atOnce, motions[index]);
  }

  if (!IsMenuOpenByName(SitWaitMenuName)) return;
  void* sitWaitMenu = FindMenuByName(SitWaitMenuName);
  if (sitWaitMenu == nullptr) return;
  for (HudElement element : SitWaitApplyOrder) {
    const auto index = static_cast<std::size_t>(element);
    ApplyElement(element, decisions[index], sitWaitMenu, atOnce, motions[index]);
  }
}

// One step of every running fade. The caller holds ApplyLock.
void StepFades() {
  if (!HudMayBeWritten()) return;
  // A closed menu ends its elements' fades: the next decision starts afresh
  // from whatever the movie holds then.
  void* hudMenu = IsMenuOpenByName(HudMenuName) ? FindMenuByName(HudMenuName) : nullptr;
  if (hudMenu == nullptr) return StopAllFades();
  const std::int64_t now = MonotonicNow();
  for (HudElement element : HudMenuApplyOrder) StepElement(element, hudMenu, now);

  if (!SitWaitFadeRunning()) return;
  void* sitWaitMenu = IsMenuOpenByName(SitWaitMenuName) ? FindMenuByName(SitWaitMenuName) : nullptr;
  for (HudElement element : SitWaitApplyOrder) {
    if (sitWaitMenu == nullptr) {
      StopFade(element);
    } else {
      StepElement(element, sitWaitMenu, now);
    }
  }
}

constexpr Decisions AllHidden = [] {
  Decisions decisions{};
  decisions.fill(VisibilityState::Hide);
  return decisions;
}();

// The holder of ApplyLock serves the hide-all applies that others left, at
// once, to the resting levels published for writers without PassLock.
void ServeHideAllRequests() {
  while (evaluationState.hideAllRequested.exchange(false)) {
    Motions motions;
    for (std::size_t element = 0; element < HudElementCount; ++element) {
      motions[element].restingAlpha = PublishedRestingAlpha(static_cast<HudElement>(element));
    }
    ApplyDecisionSet(AllHidden, true, motions);
  }
}

// The motions the settings give; the caller holds PassLock.
Motions CurrentMotions() {
  Motions motions;
  for (std::size_t element = 0; element < HudElementCount; ++element) {
    motions[element] = MotionOf(static_cast<HudElement>(element));
  }
  return motions;
}

void ReleaseApplyLock() {
  ServeHideAllRequests();
  ApplyLock.unlock();
  // A request made after the last serve found the lock still held: serve it
  // now, unless another thread has taken the lock and will.
  while (evaluationState.hideAllRequested.load() && TryLockUnlessHeld(ApplyLock)) {
    ServeHideAllRequests();
    ApplyLock.unlock();
  }
}

}  // namespace

bool ApplyDecisions(const Decisions& decisions, std::uint64_t generation, bool atOnce) {
  if (!TryLockUnlessHeld(ApplyLock)) return false;
  // A set written after this one was taken (a hide-all, a save/load) wins.
  const bool current = evaluationState.decisionGeneration.load(std::memory_order_acquire) == generation;
  if (current) ApplyDecisionSet(decisions, atOnce, CurrentMotions());
  ReleaseApplyLock();
  return current;
}

void RequestHideAllApply() {
  evaluationState.hideAllRequested.store(true);
  if (!TryLockUnlessHeld(ApplyLock)) return;  // the holder serves it before it lets go
  ReleaseApplyLock();
}

void ApplyElementAlphas() {
  Decisions decisions;
  std::uint64_t generation = 0;
  bool atOnce = false;
  UnderStateLock([&] {
    decisions = PendingDecisions();
    generation = evaluationState.decisionGeneration.load(std::memory_order_relaxed);
    atOnce = evaluationState.decisionsAtOnce.load(std::memory_order_relaxed);
  });
  ApplyDecisions(decisions, generation, atOnce);
}

void StepElementFades() {
  if (!AnyFadeRunning()) return;
  // A busy lock belongs to an apply, which moves the elements itself.
  if (!TryLockUnlessHeld(ApplyLock)) return;
  StepFades();
  ReleaseApplyLock();
}

}  // namespace Orlendi
