#include "loader.h"

#include <mutex>

namespace Standin {
namespace {

std::mutex lock;
std::uint32_t pluginHandle = DefaultPluginHandle;
std::vector<ListenerRecord> listeners;
std::vector<std::uint32_t> queries;
int getHandleCalls = 0;

// Results as MSVC code leaves them: a 32-bit result with junk in the upper half of RAX.
std::uint64_t FakeGetHandle() {
  std::lock_guard guard(lock);
  ++getHandleCalls;
  return 0xC0DE'0000'0000'0000ull | pluginHandle;
}

std::uint64_t FakeAddMessageListener(std::uint32_t handle, const char* sender,
                                     Orlendi::LoaderMessageCallback callback) {
  std::lock_guard guard(lock);
  listeners.push_back({handle, sender ? sender : "", callback});
  return 0xB00B'0000'0000'0001ull;
}

Orlendi::LoaderMessaging messaging{};
Orlendi::LoaderInterface loaderInterface{};

void* FakeQuery(std::uint32_t interfaceId) {
  std::lock_guard guard(lock);
  queries.push_back(interfaceId);
  return interfaceId == Orlendi::LoaderMessagingInterfaceId ? &messaging : nullptr;
}

}  // namespace

Orlendi::LoaderInterface* LoaderRecord(std::uint32_t handle) {
  std::lock_guard guard(lock);
  pluginHandle = handle;
  // The plugin declares these with its own narrower result types; the loader's
  // functions are ours, with MSVC-like junk above the result.
  messaging.addMessageListener = reinterpret_cast<decltype(messaging.addMessageListener)>(
      reinterpret_cast<void*>(&FakeAddMessageListener));
  loaderInterface.query = &FakeQuery;
  loaderInterface.getHandle =
      reinterpret_cast<decltype(loaderInterface.getHandle)>(reinterpret_cast<void*>(&FakeGetHandle));
  return &loaderInterface;
}

std::vector<ListenerRecord> Listeners() {
  std::lock_guard guard(lock);
  return listeners;
}

std::vector<std::uint32_t> QueriedInterfaces() {
  std::lock_guard guard(lock);
  return queries;
}

int GetHandleCalls() {
  std::lock_guard guard(lock);
  return getHandleCalls;
}

void DeliverLoaderMessage(std::uint32_t messageType) {
  std::vector<ListenerRecord> current = Listeners();
  Orlendi::LoaderMessage message{};
  for (auto& byte : message.notRead) byte = 0xEE;
  message.messageType = messageType;
  for (const ListenerRecord& listener : current) listener.callback(&message);
}

}  // namespace Standin
