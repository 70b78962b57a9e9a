// What the game saw happen, in the order it happened: the plugin's writes
// into the movies (with the HUD's state each found), the game's own changes
// of its menus, flags and alphas, what the plugin was told about each menu,
// the game's calls into the plugin, and any wait the plugin made inside one.
// Kept while a test asks for it, so that a long play can be judged afterwards
// by what must always hold, without an expected output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Standin {

enum class HistoryKind : std::uint8_t {
  PluginWrite,  // the plugin set an element's alpha: element, value, and the HUD as the write found it
  GameWrite,    // the game (or another mod) set an element's alpha itself
  MenuAnswer,   // UiIsMenuOpen told the plugin `menu` is open (value 1) or closed (0), unlike its last
                // answer to the same kind of call (a menu-tracking call, or any other)
  MenuState,    // the game opened (value 1) or closed (0) `menu`
  HudFlag,      // the game set one of the HUD's flags (`flag`) to value 0 or 1
  CallBegin,    // the game calls the plugin (`call`), on `thread`
  CallEnd,      //   and the call returns
  Wait,         // the plugin made a blocking wait (`menu` names it) inside one of the game's calls
};

enum class GameCall : std::uint8_t { PlayerUpdate, MenuTracking, SaveLoad, GameReset };
enum class HudFlagKind : std::uint8_t { Blocked, Suspended, Ready };

struct HistoryEntry {
  HistoryKind kind = HistoryKind::PluginWrite;
  GameCall call = GameCall::PlayerUpdate;
  HudFlagKind flag = HudFlagKind::Blocked;
  std::int32_t element = -1;  // the writes: in the plugin's element order; -1 for another variable
  double value = 0.0;
  std::int64_t time = 0;     // the virtual clock
  std::uint32_t thread = 0;  // by number, in the order threads first note something
  std::string menu;
  // PluginWrite: the HUD as the write found it. MenuAnswer: asked inside a menu-tracking call.
  bool hudBlocked = false;
  bool hudSuspended = false;
  bool hudReady = true;
  bool menuOpen = true;  // the menu of the movie written
  bool inTracking = false;
};

// Off at first: nothing is kept.
void KeepHistory(bool keep);
bool HistoryKept();
// Everything since the last call, in order.
std::vector<HistoryEntry> TakeHistory();
// For the fakes: the time and the thread are filled in here.
void NoteHistory(HistoryEntry entry);

// Marks one of the game's calls into the plugin on this thread, in the history.
class GameCallScope {
 public:
  explicit GameCallScope(GameCall call);
  ~GameCallScope();
  GameCallScope(const GameCallScope&) = delete;
  GameCallScope& operator=(const GameCallScope&) = delete;

 private:
  GameCall call_;
};
// Whether this thread is inside one of the game's calls into the plugin, and inside a tracking call.
bool InGameCall();
bool InMenuTracking();

}  // namespace Standin
