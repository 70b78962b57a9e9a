// Swaps entries of a module's import address table, so the stand-in can answer
// the platform calls the plugin makes (message boxes, process end, keys, clock)
// without any test hook in the product.
#pragma once

#include <windows.h>

namespace Standin {

// Replaces the import `function` of `dll` (case-insensitive) in `module`.
// Returns the previous entry, or nullptr when the module does not import it.
void* SwapImport(HMODULE module, const char* dll, const char* function, const void* replacement);

}  // namespace Standin
