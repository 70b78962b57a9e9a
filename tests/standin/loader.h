// The stand-in plugin loader: the records it hands to the load function, the
// listeners it records and the messages it delivers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/loader.h"

namespace Standin {

struct ListenerRecord {
  std::uint32_t pluginHandle = 0;
  std::string sender;
  Orlendi::LoaderMessageCallback callback = nullptr;
};

inline constexpr std::uint32_t DefaultPluginHandle = 0x2A;

// The LoaderInterface record to pass to KelvarPlugin_Load. getHandle answers
// `handle`; query(1) answers the messaging record, any other id null.
Orlendi::LoaderInterface* LoaderRecord(std::uint32_t handle = DefaultPluginHandle);
std::vector<ListenerRecord> Listeners();
std::vector<std::uint32_t> QueriedInterfaces();
int GetHandleCalls();

// Calls every recorded listener with a message of this type, as the loader does.
void DeliverLoaderMessage(std::uint32_t messageType);

}  // namespace Standin
