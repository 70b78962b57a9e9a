/*
 * Redirects a loaded 64-bit module's calls to an imported function by walking its import
 * descriptors in memory and overwriting the matching address slots. Only calls that go through
 * those slots are affected.
 */
#include "iat.h"

#include <cstdint>
#include <cstring>

namespace Standin {

void* SwapImport(HMODULE module, const char* dll, const char* function, const void* replacement) {
  auto* base = reinterpret_cast<std::uint8_t*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // Without an import directory the address is 0, and the walk would read the module's own header
  // as descriptors.
  if (directory.VirtualAddress == 0) return nullptr;
  // A module may import one function through several descriptors: swap them all.
  void* previous = nullptr;
  for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) continue;
    // The two tables run in parallel: entry n here names the function whose address sits in slot
    // n. Names come from this one because the platform loader overwrites the other with addresses.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name, so its value must not be followed as an offset.
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD previousProtection = 0;
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &previousProtection);
      // Keeps the first match's address, as later matches do not change the returned value.
      if (previous == nullptr) previous = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), previousProtection,
                     &previousProtection);
    }
  }
  return previous;
}

}  // namespace Standin
