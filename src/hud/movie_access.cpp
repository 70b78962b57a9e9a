#include "hud/movie_access.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A lower-cased copy of a menu name on the stack: FindMenuByName runs on every
// apply and menu-tracking pass and must not allocate. The game's menu names are
// short identifiers, so a name that does not fit the buffer cannot equal any of
// them; it is marked as not fitting and compares unequal to everything.
class LoweredName {
 public:
  explicit LoweredName(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
      if (length + 1 == sizeof(text_)) return;
      text_[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[length])));
      ++length;
    }
    text_[length] = '\0';
    fits_ = true;
  }

  bool Equals(const LoweredName& other) const {
    return fits_ && other.fits_ && std::strcmp(text_, other.text_) == 0;
  }
  bool fits() const { return fits_; }

 private:
  char text_[256];
  bool fits_ = false;
};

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
  const LoweredName wanted(name);
  if (!wanted.fits()) return nullptr;

  const auto count = std::min(ReadField<std::uint32_t>(ui, UiField::MenuCount), ScannedMenuLimit);
  auto* const* menus = ReadField<void* const*>(ui, UiField::MenuArray);
  if (menus == nullptr) return nullptr;
  for (std::uint32_t index = 0; index < count; ++index) {
    void* menu = menus[index];
    if (menu == nullptr) continue;
    const char* menuName = Game::MenuGetName(menu);
    if (menuName == nullptr) continue;
    if (LoweredName(menuName).Equals(wanted)) return menu;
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

bool SetMovieNumber(const char* menuName, const char* path, float number, void* menu) {
  if (IsEmpty(path)) return false;
  menu = MenuOrFind(menuName, menu);
  if (menu == nullptr) return false;
  void* movie = MovieOf(menu);
  if (movie == nullptr) return false;

  // Read first: only a variable that exists and holds a number is replaced, so
  // a write never creates a variable or changes its type.
  MovieValue value{};
  if (!ReadVariable(movie, path, value) || !IsNumber(value)) {
    ReleaseIfManaged(value);
    return false;
  }
  ReleaseIfManaged(value);
  value.type = MovieValueType::Number;
  const double widened = number;
  std::memcpy(&value.payload, &widened, sizeof(widened));
  const bool stored = Game::MovieSetVariable(movie, path, &value, SetModeForWrites);
  ReleaseIfManaged(value);
  return stored;
}

}  // namespace Orlendi
