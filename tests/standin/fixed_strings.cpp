/*
 * Keeps a table of live handles and their texts behind the fake create and release functions, with
 * logs of what was made and released. Each creation gets a new handle, even for a text that is
 * already live, so every create needs its own release.
 */
#include "fixed_strings.h"

#include <map>
#include <mutex>

#include "host/addresses.h"
#include "image.h"

namespace Standin {
namespace {

std::mutex lock;
std::map<std::uint64_t, std::string> live;
std::vector<std::string> created;
// Handles run 0x1000, 0x1010, 0x1020 and are not reused, so a released one stays recognisable as
// dead.
std::uint64_t nextHandle = 0x1000;
int released = 0;
int badReleases = 0;

void* FakeFixedStringCreate(std::uint64_t* handle, const char* text, std::uint32_t) {
  std::lock_guard guard(lock);
  const std::uint64_t value = nextHandle;
  nextHandle += 0x10;
  live[value] = text ? text : "";
  created.push_back(text ? text : "");
  *handle = value;
  return handle;
}

void FakeFixedStringRelease(std::uint64_t* handle) {
  std::lock_guard guard(lock);
  // erase returns how many entries it removed; 0 means the handle was not live.
  if (live.erase(*handle) == 0) {
    ++badReleases;
  } else {
    ++released;
  }
  *handle = 0;
}

}  // namespace

void InstallFixedStrings() {
  SetHostFunction(Orlendi::HostOffset::FixedStringCreate, &FakeFixedStringCreate);
  SetHostFunction(Orlendi::HostOffset::FixedStringRelease, &FakeFixedStringRelease);
}

int LiveFixedStrings() {
  std::lock_guard guard(lock);
  return static_cast<int>(live.size());
}

std::vector<std::string> CreatedFixedStrings() {
  std::lock_guard guard(lock);
  return created;
}

int ReleasedFixedStrings() {
  std::lock_guard guard(lock);
  return released;
}

int BadFixedStringReleases() {
  std::lock_guard guard(lock);
  return badReleases;
}

std::string FixedStringText(std::uint64_t handle) {
  std::lock_guard guard(lock);
  auto found = live.find(handle);
  return found == live.end() ? std::string() : found->second;
}

// Live handles stay, since their holders still have to release them.
void ClearFixedStringLog() {
  std::lock_guard guard(lock);
  created.clear();
  released = 0;
  badReleases = 0;
}

}  // namespace Standin
