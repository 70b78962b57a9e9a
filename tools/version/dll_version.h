// What the tools say of themselves and of the Orlendi.dll they look at: the
// version and the build (the commit and the day it was built), from the DLL's
// version resource, so a report names exactly which build it came from.
#pragma once

#include <string>
#include <vector>

namespace Orlendi::Tools {

struct DllVersion {
  std::string version;  // the file version, "6.2.0.0"; empty: no version resource
  std::string build;    // "build 1a2b3c4d5e6f (2027-01-03)"; empty: the resource says none
};

// The version resource of the DLL at `path` (UTF-8).
DllVersion ReadDllVersion(const std::string& path);

// "6.2.0.0, build 1a2b3c4d5e6f (2027-01-03)", or what is missing of it.
std::string DescribeDllVersion(const DllVersion& version);

// The tools' own line for --version: "orlendi-play 6.2.0, build 1a2b3c4d5e6f (2027-01-03)".
std::string ToolVersionLine(const char* tool);
// The tools' own build, as a DLL of the same build carries it.
std::string ToolBuild();

// A UTF-8 path as the system's wide calls take it; a long absolute one with
// the prefix that lifts the 260-character limit.
std::wstring SystemPath(const std::string& utf8);
// The folder of the running program, ending in a backslash, in UTF-8.
std::string ProgramFolder();
// The program's arguments as the system holds them, in UTF-8: main's argv, in
// the ANSI code page, cannot hold every character a folder's name may.
std::vector<std::string> Utf8Arguments();
// A path made absolute as the system makes it; the path itself when it cannot.
std::wstring FullWidePath(const std::wstring& path);

}  // namespace Orlendi::Tools
