#include "hud/movie_access.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/menu_name_table.h"
#include "host/addresses.h"
#include "host/fixed_string.h"
#include "host/game_functions.h"
#include "host/game_layout.h"
#include "host/host_module.h"
#include "host/movie_value.h"

namespace Orlendi {
namespace {

constexpr std::uint32_t ScannedMenuLimit = 60;
constexpr std::uint32_t SetModeForWrites = 1;

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// FindMenuByName runs on every apply and menu-tracking pass and must neither
// allocate nor copy; the names compare in place, regardless of letter case
// (config/menu_name_table.h). The game's menu names are short identifiers, so
// a wanted name longer than that cannot equal any of them.
constexpr std::size_t MenuNameLimit = 255;

bool FitsMenuName(const char* name) {
  for (std::size_t length = 0; length <= MenuNameLimit; ++length) {
    if (name[length] == '\0') return true;
  }
  return false;
}

void* MovieOf(void* menu) {
  void* holder = ReadField<void*>(menu, MenuField::MovieHolder);
  if (holder == nullptr) return nullptr;
  return ReadField<void*>(holder, MovieHolderField::Movie);
}

bool IsNumber(const MovieValue& value) {
  return (value.type & MovieValueType::KindMask) == MovieValueType::Number;
}

// Gives back the reference a managed value holds, once: the nulled interface
// pointer marks it as given back. A managed type without an interface pointer
// holds nothing that could be released.
void ReleaseIfManaged(MovieValue& value) {
  if ((value.type & MovieValueType::ManagedBit) == 0 || value.objectInterface == nullptr) return;
  Game::ReleaseManagedValue(value.objectInterface, &value, value.payload);
  value.objectInterface = nullptr;
}

bool ReadVariable(void* movie, const char* path, MovieValue& value) {
  return Game::MovieGetVariable(movie, &value, path);
}

void* MenuOrFind(const char* menuName, void* menu) {
  return menu != nullptr ? menu : FindMenuByName(menuName);
}

}  // namespace

bool IsMenuOpenByName(const char* name) {
  if (IsEmpty(name)) return false;
  void* ui = ReadHostData<void*>(HostOffset::UiSingleton);
  if (ui == nullptr) return false;
  HostFixedString fixedName(name);
  return Game::UiIsMenuOpen(ui, fixedName.get());
}

void* FindMenuByName(const char* name) {
  if (IsEmpty(name)) return nullptr;
  void* ui = ReadHostData<void*>(HostOffset::UiSingleton);
  if (ui == nullptr) return nullptr;
  if (!FitsMenuName(name)) return nullptr;

  const auto count = std::min(ReadField<std::uint32_t>(ui, UiField::MenuCount), ScannedMenuLimit);
  auto* const* menus = ReadField<void* const*>(ui, UiField::MenuArray);
  if (menus == nullptr) return nullptr;
  for (std::uint32_t index = 0; index < count; ++index) {
    void* menu = menus[index];
    if (menu == nullptr) continue;
    const char* menuName = Game::MenuGetName(menu);
    if (menuName == nullptr) continue;
    if (SameMenuName(menuName, name)) return menu;
  }
  return nullptr;
}

bool GetMovieNumber(const char* menuName, const char* path, float* destination, void* menu) {
  if (destination == nullptr || IsEmpty(path)) return false;
  menu = MenuOrFind(menuName, menu);
  if (menu == nullptr) return false;
  void* movie = MovieOf(menu);
  if (movie == nullptr) return false;

  MovieValue value{};
  const bool isNumber = ReadVariable(movie, path, value) && IsNumber(value);
  double number = 0.0;
  if (isNumber) std::memcpy(&number, &value.payload, sizeof(number));
  ReleaseIfManaged(value);
  if (!isNumber) return false;
  *destination = static_cast<float>(number);
  return true;
}

bool OverwriteMovieNumber(const char* path, float number, void* menu) {
  if (IsEmpty(path) || menu == nullptr) return false;
  void* movie = MovieOf(menu);
  if (movie == nullptr) return false;
  MovieValue value{};
  value.type = MovieValueType::Number;
  const double widened = number;
  std::memcpy(&value.payload, &widened, sizeof(widened));
  return Game::MovieSetVariable(movie, path, &value, SetModeForWrites);
}

}  // namespace Orlendi
