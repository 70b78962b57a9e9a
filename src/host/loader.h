// The records of the plugin loader, as the loader lays them out. Only the
// fields the plugin uses are named; the rest is padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/game_width.h"

namespace Orlendi {

struct LoaderMessage {
  std::uint8_t notRead[8];    // 00
  std::uint32_t messageType;  // 08: 2 = the game's data is loaded
};
static_assert(offsetof(LoaderMessage, messageType) == 8);

inline constexpr std::uint32_t LoaderMessageDataLoaded = 2;

using LoaderMessageCallback = void (*)(LoaderMessage* message);

struct LoaderMessaging {
  std::uint8_t notRead[8];  // 00
  bool (*addMessageListener)(std::uint32_t pluginHandle, const char* sender,
                             LoaderMessageCallback callback);  // 08
};
static_assert(!GamePointerWidth || offsetof(LoaderMessaging, addMessageListener) == 8);

inline constexpr std::uint32_t LoaderMessagingInterfaceId = 1;

struct LoaderInterface {
  std::uint8_t notRead[16];                   // 00
  void* (*query)(std::uint32_t interfaceId);  // 10
  std::uint32_t (*getHandle)();               // 18
};
static_assert(!GamePointerWidth || offsetof(LoaderInterface, query) == 16);
static_assert(!GamePointerWidth || offsetof(LoaderInterface, getHandle) == 24);

}  // namespace Orlendi
