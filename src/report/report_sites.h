// Every report box the plugin can show: the function it names, the fixed line
// number that marks the site (players quote both, so they never change), and
// its error text.
#pragma once

#include <cstdint>

namespace Orlendi {

struct ReportSite {
  const char* function;
  std::int32_t line;
  const char* errorText;  // a prefix where the report appends error codes
};

namespace ReportSites {

// Fatal: the load function cannot go on.
inline constexpr ReportSite NoModuleHandle{"KelvarPlugin_Load", 2919,
                                           "Installation error: Tavorin.exe handle couldn't be acquired"};
inline constexpr ReportSite NoTrampoline{"KelvarPlugin_Load", 2929, "alloc error"};

// Fatal: a call hook could not be installed; the text ends in its install code.
inline constexpr ReportSite MenuTrackingHook{"Orlendi::HandleOnPostDataLoad", 2813,
                                             "couldn't install, error code: "};
inline constexpr ReportSite VehicleBoostFirstHook{"Orlendi::HandleOnPostDataLoad", 2828,
                                                  "couldn't install, error code: "};
inline constexpr ReportSite VehicleBoostSecondHook{"Orlendi::HandleOnPostDataLoad", 2839,
                                                   "couldn't install, error code: "};

// Fatal: the menu-tracking replacement has no HUD flag address to read.
inline constexpr ReportSite MenuTrackingNoAddress{"Orlendi::Updater::External::NativeFunc01", 2689,
                                                  "invalid address"};

// Non-fatal: game objects are missing; the text ends in their codes.
inline constexpr ReportSite MissingGameObjects{"Orlendi::LoadStaticVariables", 931,
                                               "error when loading variables, error code: "};

}  // namespace ReportSites
}  // namespace Orlendi
