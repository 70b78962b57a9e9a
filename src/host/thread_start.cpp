#include "host/thread_start.h"

#include <windows.h>

#include <cstdint>

namespace Orlendi {
namespace {

DWORD WINAPI RunBody(void* parameter) {
  const auto body = reinterpret_cast<void (*)()>(reinterpret_cast<std::uintptr_t>(parameter));
  body();
  return 0;
}

}  // namespace

bool StartDetachedThread(void (*body)()) {
  void* parameter = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(body));
  HANDLE thread = CreateThread(nullptr, 0, &RunBody, parameter, 0, nullptr);
  if (thread == nullptr) return false;
  // Nobody joins it: the handle is not needed to keep it running.
  CloseHandle(thread);
  return true;
}

}  // namespace Orlendi
