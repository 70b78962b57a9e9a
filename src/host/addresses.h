// Every place in the game's executable image that the plugin uses, as an offset
// from the module base, and the ids of the game's forms it looks up. They hold
// for one build of the game; nothing else in the plugin spells a game address,
// but for the functions that answer the values the rules read, which stand
// with those values in host/game_values.h.
#pragma once

#include <cstdint>

namespace Orlendi::HostOffset {

// Game functions, called directly.
inline constexpr std::uintptr_t LookupFormById = 0x5D28E0;
inline constexpr std::uintptr_t GetFormFromFile = 0x1F94A90;
inline constexpr std::uintptr_t FixedStringCreate = 0x28529E0;
inline constexpr std::uintptr_t FixedStringRelease = 0x2851D90;
inline constexpr std::uintptr_t GetSaveLoadEventSource = 0x12D7790;
inline constexpr std::uintptr_t GetPlayerUpdateEventSource = 0x147E9C0;
inline constexpr std::uintptr_t GetGameResetEventSource = 0x1831880;
inline constexpr std::uintptr_t AddEventSink = 0x224F150;
inline constexpr std::uintptr_t UiIsMenuOpen = 0x24CA6F0;
inline constexpr std::uintptr_t ReleaseManagedValue = 0x32D2660;
inline constexpr std::uintptr_t HudBlockingQuery = 0x2060CE0;
inline constexpr std::uintptr_t PlayUiSound = 0x1E71250;
inline constexpr std::uintptr_t WeaponDrawnExclusionQuery = 0x1F52A70;
inline constexpr std::uintptr_t FormNumberCheck = 0xCFA990;
inline constexpr std::uintptr_t BuildConditionParams = 0xE31410;
inline constexpr std::uintptr_t EvaluateConditionList = 0xE31DC0;

// Game data, read at every use.
inline constexpr std::uintptr_t PlayerSingleton = 0x5E253C0;        // pointer
inline constexpr std::uintptr_t UiSingleton = 0x5EBB6B8;            // pointer
inline constexpr std::uintptr_t HostileQuerySingleton = 0x5EBB6D8;  // pointer
inline constexpr std::uintptr_t ActivationHolderSlot = 0x60D1A08;   // pointer
inline constexpr std::uintptr_t HudSuspendFlag = 0x5D460DD;         // byte
inline constexpr std::uintptr_t HudReadyFlag = 0x5D5294D;           // byte

// 5-byte relative calls that the hooks redirect.
inline constexpr std::uintptr_t MenuTrackingSite = 0x24C90F1;        // calls MenuTrackingTrigger
inline constexpr std::uintptr_t VehicleBoostFirstSite = 0x12AA1C8;   // calls VehicleBoostSource
inline constexpr std::uintptr_t VehicleBoostSecondSite = 0x1305C23;  // calls VehicleBoostSource

}  // namespace Orlendi::HostOffset

// The game's forms the plugin looks up by id (visibility/plugin_forms).
namespace Orlendi::HostFormId {
inline constexpr std::uint32_t Override = 0x24EF9C;
inline constexpr std::uint32_t Readiness = 0x3448;
inline constexpr std::uint32_t Health = 0x2D4;
inline constexpr std::uint32_t Oxygen = 0x2D5;
inline constexpr std::uint32_t BoostPack = 0x24021;
inline constexpr std::uint32_t HudWatch = 0x24465D;
inline constexpr std::uint32_t PresenceCheck = 0x5627;
}  // namespace Orlendi::HostFormId

// The plugin's own data file, as the game has loaded it: one form a HUD
// element, in element order from this local id (visibility/plugin_forms).
namespace Orlendi::PluginDataForm {
inline constexpr const char* FileName = "Orlendi.esm";
inline constexpr std::uint32_t FirstConditionForm = 0x808;
}  // namespace Orlendi::PluginDataForm
