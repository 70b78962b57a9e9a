// The game's string cache as the plugin sees it: FixedStringCreate and
// FixedStringRelease with a count of live handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Standin {

// Writes the two fakes at their host offsets. Idempotent.
void InstallFixedStrings();

int LiveFixedStrings();                          // created and not yet released
std::vector<std::string> CreatedFixedStrings();  // every text made, in order
int ReleasedFixedStrings();
int BadFixedStringReleases();  // releases of a handle that is not live
// The text of a live handle; empty when the handle is not live.
std::string FixedStringText(std::uint64_t handle);
void ClearFixedStringLog();

}  // namespace Standin
