/*
 * Turns UTF-8 paths into the form Windows' wide calls take, and reads a DLL's version resource
 * into the version and build text the tools print. Strings are UTF-16 around the system calls and
 * mostly UTF-8 outside them. A failed system call gives an empty, unchanged or fallback value, so
 * callers have no error code to check.
 */
#include "dll_version.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "code_page.h"
#include "orlendi_build.h"
#include "orlendi_version.h"

namespace Orlendi::Tools {

using Check::Utf8FromWide;
using Check::WideFromUtf8;

std::wstring SystemPath(const std::string& utf8) {
  std::wstring wide = WideFromUtf8(utf8);
  // The prefix added below turns off the system's own path parsing, forward slashes included, so
  // they must be replaced first.
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  const bool absolute = wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\';
  // MAX_PATH counts the terminating null: 259 characters still fit, 260 get the prefix. Relative
  // and network paths stay as they are.
  if (absolute && wide.size() >= MAX_PATH) wide.insert(0, L"\\\\?\\");
  return wide;
}

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result equal to the buffer's size means the path was cut, so the buffer doubles: 260, 520,
    // 1040. Failure gives 0, which leaves the path empty and ends in ".\".
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string(".\\") : Utf8FromWide(path.substr(0, slash + 1));
}

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  // The array and its strings are one block, freed once, after the copies are made.
  LocalFree(wide);
  return arguments;
}

std::wstring FullWidePath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // The first call's size counts the null, the second's length does not. A length that reaches the
  // size means the result no longer fits.
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

DllVersion ReadDllVersion(const std::string& path) {
  const std::wstring file = SystemPath(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
  DllVersion version;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    version.version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                      std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                      std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                      std::to_string(LOWORD(fixed->dwFileVersionLS));
  }
  wchar_t* comments = nullptr;
  if (VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\Comments",
                     reinterpret_cast<void**>(&comments), &length) &&
      comments != nullptr && length > 0) {
    // The pointer leads into the block, so the text is copied before the block goes; wcsnlen stops
    // at the null or the given length.
    version.build = Utf8FromWide(std::wstring(comments, wcsnlen(comments, length)));
  }
  return version;
}

std::string DescribeDllVersion(const DllVersion& version) {
  if (version.version.empty()) return "no version resource";
  return version.version + ", " + (version.build.empty() ? std::string("no build named") : version.build);
}

std::string ToolVersionLine(const char* tool) {
  return std::string(tool) + " " ORLENDI_VERSION_TEXT ", " ORLENDI_BUILD_TEXT;
}

std::string ToolBuild() { return ORLENDI_BUILD_TEXT; }

}  // namespace Orlendi::Tools
