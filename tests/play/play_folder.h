// A fresh game folder for a play: its plugin folder holds the built
// Orlendi.dll, an Orlendi.ini (the shipped one unless a text is given) and,
// when given, an OrlendiCustom.ini.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

namespace Orlendi::Play {

inline void WritePlayFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  EXPECT_TRUE(file.good()) << path;
}

// `prefix` names the folder under the temporary one; empty `defaultIni`: the shipped file.
inline std::string MakePlayFolder(const std::string& prefix, const std::string& defaultIni = "",
                                  const std::string& customIni = "") {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount64());
  std::string path = folder;
  CreateDirectoryA(path.c_str(), nullptr);
  for (const char* part : {"\\Data", "\\Kelvar", "\\Plugins"}) {
    path += part;
    CreateDirectoryA(path.c_str(), nullptr);
  }
  EXPECT_TRUE(CopyFileA(ORLENDI_DLL_PATH, (path + "\\Orlendi.dll").c_str(), FALSE));
  if (defaultIni.empty()) {
    EXPECT_TRUE(CopyFileA(ORLENDI_DIST_PATH "/Orlendi.ini", (path + "\\Orlendi.ini").c_str(), FALSE));
  } else {
    WritePlayFile(path + "\\Orlendi.ini", defaultIni);
  }
  if (!customIni.empty()) WritePlayFile(path + "\\OrlendiCustom.ini", customIni);
  return folder;
}

}  // namespace Orlendi::Play
