// The elements the plugin drives, their pending decisions and the evaluation's
// shared state.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Orlendi {

enum class HudElement : std::int32_t {
  TopCenterGroup = 0,
  BottomLeftGroup = 1,
  RightMeters = 2,
  CenterGroup = 3,
  HitAndKillIndicator = 4,
  RolloverWidget = 5,
  EnemyHealthHolder = 6,
  FloatingQuestMarkerBase = 7,
  SocialCommandIcons = 8,
  ButtonBar = 9,
  ButtonBackground = 10,
};
inline constexpr std::size_t HudElementCount = 11;
inline constexpr std::size_t HudMenuElementCount = 9;  // elements 0 to 8 live in "HUDMenu"

enum class VisibilityState : std::int32_t { Undecided = -1, Hide = 0, Show = 1 };

// The whole-plugin evaluation state. Which lock guards which field is written
// beside each field.
struct EvaluationState {
  std::array<std::atomic<VisibilityState>, HudElementCount> decisions;
  std::int64_t lastEvaluationTime = 0;   // player-update sink only
  bool graceActive = false;              // StateLock
  std::int64_t graceStart = 0;           // StateLock
  std::atomic<std::int64_t> holdOffStart{0};
  bool resetPending = false;             // StateLock
  float vehicleBoostValue = 0.0f;        // StateLock

  EvaluationState() {
    for (auto& decision : decisions) decision.store(VisibilityState::Undecided, std::memory_order_relaxed);
  }
};

extern EvaluationState evaluationState;
extern std::mutex StateLock;

// Sets every pending decision to one value. Safe from any thread.
void MarkAllDecisions(VisibilityState state);

}  // namespace Orlendi
