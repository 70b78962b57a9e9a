// The stand-in game's UI: the UI object with its menu list, menus with their
// movie holders and Scaleform-style movies, the open state of menus and the HUD
// flags. The objects the plugin sees are raw blocks laid out as the game's
// MSVC build lays them out, each starting with a pointer to a hand-built table
// of function pointers; the C++ objects below only drive and record them.
//
// Every record is guarded by one lock, so tests may drive the UI from several
// threads while the plugin calls into it. Objects live until the process ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/hud_element.h"

namespace Standin {

// The value record as the game's UI library lays it out, whole. Our own copy,
// on purpose: a layout mistake in the plugin's shows up against it.
struct UiValueRecord {
  void* objectInterface;  // 00
  std::uint32_t type;     // 08
  std::uint32_t pad;      // 0C
  std::uint64_t payload;  // 10
  std::uint64_t dataAux;  // 18: the library's own word; zero in every value the stand-in hands out
};
static_assert(sizeof(UiValueRecord) == 0x20);

// Type codes the stand-in's movies hand out. A number is (type & 0x8F) == 5;
// bit 0x40 marks a managed value, which holds a reference until released.
namespace UiValueType {
inline constexpr std::uint32_t Undefined = 0;
inline constexpr std::uint32_t Boolean = 2;
inline constexpr std::uint32_t Number = 5;
inline constexpr std::uint32_t Text = 6;
inline constexpr std::uint32_t Managed = 0x40;
}  // namespace UiValueType

struct VariableWrite {
  std::string path;
  std::uint32_t type = 0;
  double number = 0.0;  // the payload read as a double
  std::uint32_t setMode = 0;
  const void* objectInterface = nullptr;  // as the record handed to SetVariable held it
};

class Movie {
 public:
  // --- variables ---
  void setNumber(const std::string& path, double value);
  // GetVariable hands out a reference with each read; ReleaseManagedValue drops it.
  void setManagedNumber(const std::string& path, double value);
  void setBoolean(const std::string& path, bool value);
  void setText(const std::string& path, const std::string& text);
  void setManagedText(const std::string& path, const std::string& text);
  void setUndefined(const std::string& path);
  // Any type code with a double payload (managed when the code has bit 0x40).
  void setRaw(const std::string& path, std::uint32_t type, double payload);
  void remove(const std::string& path);

  bool has(const std::string& path) const;
  std::optional<std::uint32_t> type(const std::string& path) const;
  // The payload as a double when the variable holds a number by the stand-in's rule.
  std::optional<double> number(const std::string& path) const;

  // --- behaviour ---
  void refuseWrites(bool refuse);  // SetVariable stores nothing and answers false
  // GetVariable fills the record (handing out references) but answers false.
  void failReadsAfterFilling(bool fail);
  // Runs `action` once, inside the next GetVariable or SetVariable of `path`
  // (before it answers, with no lock of the stand-in held): what the game may
  // do on the plugin's thread, or let another thread do, during that call.
  void onVariableCall(const std::string& path, std::function<void()> action);

  // --- records ---
  std::vector<std::string> reads() const;  // every GetVariable path, in order
  int readCount() const;
  std::vector<VariableWrite> writes() const;
  int releases() const;               // managed references given back
  int outstandingReferences() const;  // handed out and not yet given back
  void clearLog();

  void* object() const;  // the raw movie the plugin sees

  struct State;
  explicit Movie(State* state) : state_(state) {}

 private:
  State* state_;
};

class Menu {
 public:
  const std::string& name() const;
  void setOpen(bool open);
  bool isOpen() const;
  Movie& movie();
  void setMovieHolderMissing(bool missing);  // the menu's holder field reads null
  void setMovieMissing(bool missing);        // the holder's movie field reads null
  int nameQueries() const;                   // calls of the name operation
  void* object() const;                      // the raw menu the plugin sees

  struct State;
  explicit Menu(State* state) : state_(state) {}

 private:
  State* state_;
};

class Ui {
 public:
  // Appends a menu to the game's list (its name operation answers `name`).
  Menu& addMenu(const std::string& name);
  // A menu whose name operation answers null.
  Menu& addUnnamedMenu();
  // A null pointer in the list.
  void addNullEntry();
  // Overrides the list's count (the next add sets it back to the entry count),
  // e.g. to leave entries beyond the count.
  void setListedCount(std::uint32_t count);
  Menu* findMenu(const std::string& name);

  // Open state by name, also for menus that have no object in the list.
  // UiIsMenuOpen compares names regardless of letter case.
  void setOpen(const std::string& menuName, bool open);
  bool isOpen(const std::string& menuName) const;
  std::vector<std::string> openQueries() const;  // every UiIsMenuOpen name, in order
  // Runs `action` once, inside the next UiIsMenuOpen query about `menuName`
  // (before it answers, with no lock of the stand-in held): what the game may
  // do on the plugin's thread, or let another thread do, during that call.
  void onOpenQuery(const std::string& menuName, std::function<void()> action);
  int openQueryCount() const;
  // Off: queries, reads and writes are still counted but their texts not kept.
  void setDetailedLog(bool keep);
  void clearLog();  // the open queries and every movie's log

  // UiSingleton reads null while absent.
  void setPresent(bool present);
  void* object() const;  // the raw UI object

  // HUD flags.
  void setHudBlocked(bool blocked);  // HudBlockingQuery's answer
  int hudBlockingQueries() const;
  void setHudSuspended(bool suspended);  // HudSuspendFlag byte
  void setHudReady(bool ready);          // HudReadyFlag byte
};

// Writes UiIsMenuOpen, ReleaseManagedValue and HudBlockingQuery at their host
// offsets, the fixed-string fakes they rely on, and points UiSingleton at the
// UI object. The HUD starts ready, not blocked and not suspended. Idempotent.
Ui& InstallUi();

// Managed references across all movies.
int ManagedReleases();
int BadManagedReleases();  // a release of a reference not handed out or already given back
int OutstandingManagedReferences();

// The game's alpha variables of each menu's elements, in the order of the
// plugin's elements: the display objects the game's movies hold for them.
inline constexpr auto HudMenuAlphaPaths = [] {
  std::array<const char*, Orlendi::HudMenuElementCount> paths{};
  for (std::size_t element = 0; element < paths.size(); ++element)
    paths[element] = Orlendi::HudElements[element].alphaPath;
  return paths;
}();
inline constexpr auto SitWaitAlphaPaths = [] {
  std::array<const char*, Orlendi::HudElementCount - Orlendi::HudMenuElementCount> paths{};
  for (std::size_t element = 0; element < paths.size(); ++element)
    paths[element] = Orlendi::HudElements[Orlendi::HudMenuElementCount + element].alphaPath;
  return paths;
}();

struct StandardHud {
  Menu& hud;      // "HUDMenu", open
  Menu& sitWait;  // "SitWaitMenu", closed until a test opens it
};
// Adds both menus with every alpha variable at 1.0.
StandardHud AddStandardHud(Ui& ui);

}  // namespace Standin
