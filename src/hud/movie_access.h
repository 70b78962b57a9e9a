// The game's menus and the number variables of their Scaleform movies.
#pragma once

namespace Orlendi {

bool IsMenuOpenByName(const char* name);
void* FindMenuByName(const char* name);
// `menu` given: the name is not looked at. A failed read leaves *destination alone.
bool GetMovieNumber(const char* menuName, const char* path, float* destination, void* menu = nullptr);
// A write over a variable the caller has just read as a number with
// GetMovieNumber, in `menu`: so a write never creates a variable or changes
// its type.
bool OverwriteMovieNumber(const char* path, float value, void* menu);

}  // namespace Orlendi
