// The check's shell on Windows: finds the game folder, reads the two files
// whole, asks the platform's own profile reader for each value, lists the
// folders for near misses and reads the plugin DLL's version resource. All
// judging is CheckIniTexts', on what this file gathers.
#include <windows.h>
// After windows.h, which it needs.
#include <winver.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "config/ini_file.h"
#include "config_check.h"
#include "dll_version.h"
#include "orlendi_version.h"

namespace Orlendi::Check {
namespace {

using Tools::FullWidePath;

std::string PluginIniPath(std::string_view baseName) {
  return std::string(PluginIniFolder) + std::string(baseName) + ".ini";
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// For messages, in UTF-8: folder names may hold any character.
std::string FullPath(const std::string& path) {
  return Utf8FromWide(FullWidePath(std::wstring(path.begin(), path.end())));
}

bool IsWideFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SameFolderName(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(x) == std::towlower(y);
         });
}

// The game folder of a folder inside its plugin folder: a player who opens a
// terminal where the ini files are need not climb up first.
std::wstring GameFolderOf(std::wstring folder) {
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (IsWideFolder(folder + L"\\Data\\Kelvar\\Plugins")) return folder;
  std::wstring up = folder;
  for (const std::wstring_view name : {L"Plugins", L"Kelvar", L"Data"}) {
    const std::size_t slash = up.find_last_of(L"\\/");
    if (slash == std::wstring::npos || !SameFolderName(std::wstring_view(up).substr(slash + 1), name))
      continue;
    up.resize(slash);
    if (IsWideFolder(up + L"\\Data\\Kelvar\\Plugins")) return up;
  }
  return folder;
}

bool EndsWithIni(const std::wstring& path) {
  return path.size() > 4 && SameFolderName(std::wstring_view(path).substr(path.size() - 4), L".ini");
}

// The names of the files (not folders) in a folder, in UTF-8.
std::vector<std::string> FileNamesIn(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(Utf8FromWide(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // The listing's order is the file system's; the findings' is the same everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

// The near misses, said in the one line of a check that found nothing to read.
std::string NearMissesInOneLine(const std::vector<Diagnostic>& nearMisses) {
  std::string text;
  for (const Diagnostic& d : nearMisses) text += "; " + d.message;
  return text;
}

CheckReport CheckPluginIniUnguarded() {
  CheckReport report;
  report.checkVersion = ORLENDI_VERSION_TEXT;
  report.checkBuild = Tools::ToolBuild();
  report.pluginFolder = FullPath(std::string(PluginIniFolder));
  for (std::size_t index = 0; index < ElementSettingsCount; ++index)
    report.elements[index].sectionName = ElementSectionNames[index];

  FolderListing listing;
  listing.gameFolder = FileNamesIn(L".");
  const DWORD folder = GetFileAttributesA(std::string(PluginIniFolder).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    report.status = CheckStatus::PluginFolderMissing;
    report.problem = "cannot read the plugin folder " + report.pluginFolder +
                     ": it does not exist (run orlendi-check in the game folder, or give the game folder)" +
                     NearMissesInOneLine(NearMissFiles(listing, false, false));
    return report;
  }
  listing.pluginFolder = FileNamesIn(L".\\Data\\Kelvar\\Plugins");
  const bool defaultPresent = IniFileExists(DefaultIniBaseName);
  const bool customPresent = IniFileExists(CustomIniBaseName);
  std::vector<Diagnostic> nearMisses = NearMissFiles(listing, defaultPresent, customPresent);
  if (!defaultPresent && !customPresent) {
    report.status = CheckStatus::NoIniFile;
    report.problem = "cannot read the settings: neither Orlendi.ini nor OrlendiCustom.ini is in " +
                     report.pluginFolder + NearMissesInOneLine(nearMisses);
    return report;
  }

  // The file the game loads, as the loader finds it in this folder.
  const std::wstring dll = L".\\Data\\Kelvar\\Plugins\\Orlendi.dll";
  const DWORD dllAttributes = GetFileAttributesW(dll.c_str());
  report.pluginDllPresent =
      dllAttributes != INVALID_FILE_ATTRIBUTES && (dllAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (report.pluginDllPresent) {
    const Tools::DllVersion version = Tools::ReadDllVersion(Utf8FromWide(FullWidePath(dll)));
    report.pluginDllVersion = version.version;
    report.pluginDllBuild = version.build;
  }

  std::optional<IniFileText> files[2];
  for (const IniFile file : {IniFile::Default, IniFile::Custom}) {
    const std::string_view baseName = file == IniFile::Custom ? CustomIniBaseName : DefaultIniBaseName;
    if (!(file == IniFile::Custom ? customPresent : defaultPresent)) continue;
    const std::optional<std::string> text = ReadWholeFile(PluginIniPath(baseName));
    if (!text) {
      report.status = CheckStatus::FileUnreadable;
      report.problem = "cannot read " + FullPath(PluginIniPath(baseName)) + ": it is not a readable file";
      return report;
    }
    // The values come from the plugin's own reading code, so from the game's reader.
    files[file == IniFile::Custom ? 1 : 0] =
        IniFileText{DecodeIniBytes(*text), [baseName](std::string_view section, std::string_view key) {
                      return ReadIniString(baseName, section, key);
                    }};
  }
  report.diagnostics = std::move(nearMisses);
  CheckIniTexts(report, files[0], files[1]);
  return report;
}

}  // namespace

CheckReport CheckPluginIni() {
  // A tool may let an allocation failure end it, but with a clear line.
  try {
    return CheckPluginIniUnguarded();
  } catch (const std::exception& failure) {
    CheckReport report;
    report.status = CheckStatus::FileUnreadable;
    report.problem = std::string("cannot finish reading the settings: ") + failure.what();
    return report;
  }
}

CheckReport CheckGameFolder(const std::string& gameFolder) {
  auto fail = [&](std::string problem) {
    CheckReport report;
    report.status = CheckStatus::FolderMissing;
    report.problem = std::move(problem);
    return report;
  };
  // Wide names throughout: a folder name need not fit the ANSI code page,
  // and the plugin reads its files by a relative path, which has no such limit.
  std::wstring start = gameFolder.empty() ? std::wstring(L".") : WideFromUtf8(gameFolder);
  const DWORD attributes = GetFileAttributesW(start.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return fail("cannot read the game folder " + gameFolder + ": it does not exist or cannot be opened");
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const std::size_t slash = start.find_last_of(L"\\/");
    if (!EndsWithIni(start))
      return fail("cannot read the game folder " + gameFolder +
                  ": it is a file; give the game folder, or the path of Orlendi.ini or OrlendiCustom.ini");
    start = slash == std::wstring::npos ? std::wstring(L".") : start.substr(0, slash + 1);
  }
  const std::wstring game = GameFolderOf(FullWidePath(start));

  std::wstring previous(MAX_PATH * 4, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data());
  if (!SetCurrentDirectoryW(game.c_str()))
    return fail("cannot read the game folder " + Utf8FromWide(game) + ": it cannot be opened");
  CheckReport report = CheckPluginIni();
  if (length != 0 && length < previous.size()) SetCurrentDirectoryW(previous.c_str());
  return report;
}

}  // namespace Orlendi::Check
