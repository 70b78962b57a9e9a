// The version record the loader reads before it calls anything, laid out byte
// for byte as the loader expects it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orlendi {

inline constexpr const char* PluginDisplayName = "Orlendi";
inline constexpr const char* PluginAuthorName = "The Orlendi team";
inline constexpr std::uint32_t PluginVersionMajor = 6;
inline constexpr std::uint32_t PluginVersionMinor = 2;

#pragma pack(push, 1)
struct PluginVersionRecord {
  std::uint32_t recordVersion;           // 000: 1
  std::uint32_t pluginVersion;           // 004: major in bits 31-24, minor in 23-16
  char displayName[256];                 // 008
  char authorName[256];                  // 264
  std::uint32_t loaderField520;          // 520
  std::uint32_t loaderField524;          // 524
  std::uint32_t compatibleVersions[16];  // 528: first entry 0x010F0DE0
  std::uint32_t loaderField592;          // 592
  std::uint32_t loaderField596;          // 596
  std::uint32_t loaderField600;          // 600
};
#pragma pack(pop)
static_assert(sizeof(PluginVersionRecord) == 604);
static_assert(offsetof(PluginVersionRecord, pluginVersion) == 4);
static_assert(offsetof(PluginVersionRecord, displayName) == 8);
static_assert(offsetof(PluginVersionRecord, authorName) == 264);
static_assert(offsetof(PluginVersionRecord, loaderField520) == 520);
static_assert(offsetof(PluginVersionRecord, compatibleVersions) == 528);
static_assert(offsetof(PluginVersionRecord, loaderField592) == 592);
static_assert(offsetof(PluginVersionRecord, loaderField600) == 600);

}  // namespace Orlendi

extern "C" const Orlendi::PluginVersionRecord KelvarPlugin_Version;
