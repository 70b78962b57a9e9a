#include "hud/element_alpha.h"

#include <cstdint>

#include "host/addresses.h"
#include "host/game_functions.h"
#include "host/host_module.h"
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

void ApplyElement(HudElement element, VisibilityState decision, void* menu) {
  if (decision == VisibilityState::Undecided) return;
  const ElementDisplay& display = ElementDisplayPath[static_cast<std::size_t>(element)];
  float current = -1.0f;
  if (!GetMovieNumber(display.menu, display.path, &current, menu)) return;
  // -1.0 is left alone whatever the decision.
  if (current == -1.0f) return;
  const auto target = static_cast<float>(static_cast<std::int32_t>(decision));
  // Written only when it would change; a NaN never compares equal, so it is replaced.
  if (current == target) return;
  // A refused write is left to a later call.
  SetMovieNumber(display.menu, display.path, target, menu);
}

void ApplyDecisionSet(const Decisions& decisions) {
  if (!HudMayBeWritten()) return;
  if (!IsMenuOpenByName(HudMenuName)) return;
  void* hudMenu = FindMenuByName(HudMenuName);
  if (hudMenu == nullptr) return;
  for (HudElement element : HudMenuApplyOrder) {
    ApplyElement(element, decisions[static_cast<std::size_t>(element)], hudMenu);
  }

  if (!IsMenuOpenByName(SitWaitMenuName)) return;
  void* sitWaitMenu = FindMenuByName(SitWaitMenuName);
  if (sitWaitMenu == nullptr) return;
  for (HudElement element : SitWaitApplyOrder) {
    ApplyElement(element, decisions[static_cast<std::size_t>(element)], sitWaitMenu);
  }
}

constexpr Decisions AllHidden = [] {
  Decisions decisions{};
  decisions.fill(VisibilityState::Hide);
  return decisions;
}();

// The holder of ApplyLock serves the hide-all applies that others left.
void ServeHideAllRequests() {
  while (evaluationState.hideAllRequested.exchange(false)) ApplyDecisionSet(AllHidden);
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

bool ApplyDecisions(const Decisions& decisions, std::uint64_t generation) {
  if (!TryLockUnlessHeld(ApplyLock)) return false;
  // A set written after this one was taken (a hide-all, a save/load) wins.
  const bool current = evaluationState.decisionGeneration.load(std::memory_order_acquire) == generation;
  if (current) ApplyDecisionSet(decisions);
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
  UnderStateLock([&] {
    decisions = PendingDecisions();
    generation = evaluationState.decisionGeneration.load(std::memory_order_relaxed);
  });
  ApplyDecisions(decisions, generation);
}

}  // namespace Orlendi
