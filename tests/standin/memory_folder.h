// The game folder of the workbench's build: its two ini files as bytes in
// memory, read through the model of the game's profile reader. What
// StandinGame::writeIni and removeIni change there, for whoever sets the files
// before a game is made (the page, a headless play).
#pragma once

#include <string_view>

namespace Standin {

void WriteFolderIni(std::string_view baseName, std::string_view bytes);
void RemoveFolderIni(std::string_view baseName);

}  // namespace Standin
