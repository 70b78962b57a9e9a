/*
 * Keeps the simulated game's state as scenario actions change it over time, and puts it into
 * words. Numbers on their way are not computed when read: MoveNumbers writes their current values
 * into the state, so it has to run for a moment before the values or the description are read for
 * that moment. An action that sets a value does this itself; the others change flags and lists at
 * once or leave the state alone.
 */
#include "game_state.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>

namespace Orlendi::Play {
namespace {

void Join(std::string& text, const std::string& part) {
  if (!text.empty()) text += ", ";
  text += part;
}

// "30%", "-2.5": the number as the game's float holds it.
std::string NumberText(ValueKind kind, float value) {
  // to_chars writes the shortest text that reads back as the same float and no closing zero, so
  // the string is built from the returned end.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, written.ptr) + (kind == ValueKind::Percent ? "%" : "");
}

}  // namespace

bool GameState::MenuOpen(const std::string& name) const {
  return std::find(openMenus.begin(), openMenus.end(), name) != openMenus.end();
}

GameState InitialGameState() {
  GameState state;
  // Without this entry the description would begin with "HUDMenu closed" rather than "quiet".
  state.openMenus.push_back("HUDMenu");
  return state;
}

namespace {

// A number set by a line, and where the game moves it from there.
void SetNumber(GameState& state, const Action& action, std::int64_t now) {
  const std::size_t at = IndexOf(action.value);
  // Brings the number up to this moment before its old move is dropped; otherwise a change from
  // the current value would begin at a stale one.
  MoveNumbers(state, now);
  float& value = state.values[at];
  state.none[at] = action.noValue;
  NumberMove& move = state.moves[at];
  // A new setting replaces the move under way, even when it gives no value or starts no move of
  // its own.
  move = NumberMove{};
  // None: the number stays where the game had it.
  if (action.noValue) return;
  if (!action.fromCurrent) value = action.number;
  if (action.motion == NumberMotion::Ramp) {
    move = NumberMove{true, now, now + action.over, value, action.target};
  } else if (action.motion == NumberMotion::Rate && action.perSecond != 0.0f) {
    // At its rate until a percentage meets the end of its scale, or for the longest play.
    const double rate = action.perSecond;
    const double longest = static_cast<double>(LongestScenario) / NsPerSecond;
    // Health at 80 falling 10 a second gets (0 - 80) / -10 = 8 seconds and a target of 0. A
    // percentage already at the end it heads for gets 0 seconds, and so no move.
    const double seconds = InfoOf(action.value).kind == ValueKind::Percent
                               ? std::min(((rate > 0 ? 100.0 : 0.0) - value) / rate, longest)
                               : longest;
    const auto lasts = static_cast<std::int64_t>(seconds * NsPerSecond);
    if (lasts > 0)
      move = NumberMove{true, now, now + lasts, value, static_cast<float>(value + rate * seconds)};
  }
}

}  // namespace

void MoveNumbers(GameState& state, std::int64_t now) {
  for (std::size_t at = 0; at < state.moves.size(); ++at) {
    NumberMove& move = state.moves[at];
    if (!move.active) continue;
    // Tested before the share is worked out, so a move with equal start and end lands on its
    // target without a division by zero. Arrival stores the target itself, free of rounding.
    if (now >= move.end) {
      state.values[at] = move.to;
      move.active = false;
    } else if (now > move.start) {
      // From 100 to 40 over 4 seconds, 1 second in: the share is 0.25 and the value 85.
      const double share = static_cast<double>(now - move.start) / static_cast<double>(move.end - move.start);
      state.values[at] = static_cast<float>(move.from + (static_cast<double>(move.to) - move.from) * share);
    }
  }
}

void ApplyAction(GameState& state, const Action& action, std::int64_t now) {
  switch (action.kind) {
    case ActionKind::SetValue:
      SetNumber(state, action, now);
      break;
    case ActionKind::SetHudFlag:
      (action.hudFlag == HudFlag::Blocked     ? state.hudBlocked
       : action.hudFlag == HudFlag::Suspended ? state.hudSuspended
                                              : state.hudReady) = action.on;
      break;
    case ActionKind::FlashMenu:  // open for one frame only: closed again at any moment between them
    case ActionKind::SetAlpha:   // the movie's, not the game's state
      break;
    case ActionKind::OpenMenu:
      // A menu opened twice is listed once and keeps its first place, so a single close is enough.
      if (!state.MenuOpen(action.menu)) state.openMenus.push_back(action.menu);
      break;
    case ActionKind::CloseMenu:
      std::erase(state.openMenus, action.menu);
      break;
    case ActionKind::KeyDown:
      // A key held down may be reported again; it still counts once.
      if (std::find(state.keysDown.begin(), state.keysDown.end(), action.key) == state.keysDown.end())
        state.keysDown.push_back(action.key);
      break;
    case ActionKind::KeyUp:
      std::erase(state.keysDown, action.key);
      break;
    case ActionKind::SetFormPresent:
      // The action says present, the state keeps missing, hence the negation.
      state.objectMissing[static_cast<int>(action.object)] = !action.on;
      break;
    case ActionKind::SetCondition:
      state.conditionHolds[action.element] = action.on;
      break;
    case ActionKind::SaveLoad:
    case ActionKind::GameReset:
    case ActionKind::EditIni:  // the game folder's, not the game's state
      break;
  }
}

std::string DescribeState(const GameState& state) {
  std::string text;
  for (const GameValueInfo& value : GameValues) {
    const std::size_t at = IndexOf(value.value);
    const std::string words = value.stateWords != nullptr ? value.stateWords : value.word;
    // No value comes before the comparison with the start: the number kept underneath may still
    // equal its start, yet the state differs.
    if (state.none[at]) {
      Join(text, words + " " + value.noneWord);
    } else if (state.values[at] != value.start) {
      Join(text,
           value.kind == ValueKind::Flag ? words : words + " " + NumberText(value.kind, state.values[at]));
    }
  }
  if (state.hudBlocked) Join(text, "HUD blocked");
  if (state.hudSuspended) Join(text, "HUD suspended");
  if (!state.hudReady) Join(text, "HUD not ready");
  // The HUD menu is normally open, so it is named only when closed; the other menus are named only
  // when open.
  if (!state.MenuOpen("HUDMenu")) Join(text, "HUDMenu closed");
  for (const std::string& menu : state.openMenus)
    if (menu != "HUDMenu") Join(text, menu + " open");
  for (int object = 0; object < GameObjectCount; ++object)
    if (state.objectMissing[object])
      Join(text, "form " + std::string(ObjectWord(static_cast<GameObject>(object))) + " missing");
  for (std::size_t element = 0; element < state.conditionHolds.size(); ++element)
    if (state.conditionHolds[element])
      Join(text, "condition " + std::string(ConditionElementName(static_cast<int>(element))) + " holds");
  for (int key : state.keysDown) {
    char held[32];
    std::snprintf(held, sizeof(held), "key 0x%02X down", key);
    Join(text, held);
  }
  return text.empty() ? std::string("quiet") : text;
}

}  // namespace Orlendi::Play
