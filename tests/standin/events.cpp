/*
 * Plays the game's side of event delivery: it hands out a source object for each kind, records the
 * sinks added to it and later calls them through their own function tables. A registration gets
 * its kind from the address of its source, and Send uses that kind to pick the receivers. One
 * mutex guards the query counts and the registrations, and it is free again before any sink runs.
 */
#include "events.h"

#include <mutex>

#include "host/addresses.h"
#include "image.h"

namespace Standin {
namespace {

struct alignas(16) SourceObject {
  unsigned char bytes[0x40] = {};
};

// Indexed by the value of EventKind, 0 to 2. A new kind needs a larger array here and in
// `sourceQueries`, and a place in the loop of FakeAddEventSink.
SourceObject sources[3];
int sourceQueries[3] = {};
std::mutex lock;
std::vector<SinkRegistration> registrations;
bool installed = false;

int IndexOf(EventKind kind) { return static_cast<int>(kind); }

// The getter takes no argument that could tell the kind, so each kind gets its own instantiation
// with its own address.
template <EventKind Kind>
void* FakeGetEventSource() {
  std::lock_guard guard(lock);
  ++sourceQueries[IndexOf(Kind)];
  return &sources[IndexOf(Kind)];
}

std::uint64_t FakeAddEventSink(void* source, void* sink) {
  std::lock_guard guard(lock);
  SinkRegistration registration{source, sink, EventKind::SaveLoad};
  for (EventKind kind : {EventKind::SaveLoad, EventKind::PlayerUpdate, EventKind::GameReset}) {
    if (source == &sources[IndexOf(kind)]) registration.kind = kind;
  }
  registrations.push_back(registration);
  return 0x5A5A'5A5A'5A5A'5A01ull;
}

using OnEventSlot = std::uint64_t (*)(void* sink, const void* event, void* source);
using DeletingDestructorSlot = std::uint64_t (*)(void* sink, std::uint32_t flags);

std::vector<std::uint64_t> Send(EventKind kind, const void* event) {
  // The sinks are copied under the lock and called without it, so a sink may ask for a source or
  // register another sink without deadlock. One added during a delivery gets its first event with
  // the next.
  std::vector<void*> sinks;
  {
    std::lock_guard guard(lock);
    for (const auto& registration : registrations) {
      if (registration.kind == kind) sinks.push_back(registration.sink);
    }
  }
  std::vector<std::uint64_t> results;
  for (void* sink : sinks) results.push_back(DeliverToSink(sink, event, &sources[IndexOf(kind)]));
  return results;
}

}  // namespace

void InstallEvents() {
  if (installed) return;
  installed = true;
  SetHostFunction(Orlendi::HostOffset::GetSaveLoadEventSource, &FakeGetEventSource<EventKind::SaveLoad>);
  SetHostFunction(Orlendi::HostOffset::GetPlayerUpdateEventSource,
                  &FakeGetEventSource<EventKind::PlayerUpdate>);
  SetHostFunction(Orlendi::HostOffset::GetGameResetEventSource, &FakeGetEventSource<EventKind::GameReset>);
  SetHostFunction(Orlendi::HostOffset::AddEventSink, &FakeAddEventSink);
}

void* EventSource(EventKind kind) { return &sources[IndexOf(kind)]; }

int EventSourceQueries(EventKind kind) {
  std::lock_guard guard(lock);
  return sourceQueries[IndexOf(kind)];
}

std::vector<SinkRegistration> SinkRegistrations() {
  std::lock_guard guard(lock);
  return registrations;
}

// The first word of the sink object must point to its table; index 1 is the second entry.
std::uint64_t DeliverToSink(void* sink, const void* event, void* source) {
  auto* table = *static_cast<void* const* const*>(sink);
  return reinterpret_cast<OnEventSlot>(table[1])(sink, event, source);
}

// Bit 0 of the flags is what tells an MSVC deleting destructor to free the memory as well.
std::uint64_t DestroySink(void* sink, std::uint32_t flags) {
  auto* table = *static_cast<void* const* const*>(sink);
  return reinterpret_cast<DeletingDestructorSlot>(table[0])(sink, flags);
}

std::vector<std::uint64_t> SendPlayerUpdate() {
  static const PlayerUpdateEventRecord event;
  return Send(EventKind::PlayerUpdate, &event);
}

std::vector<std::uint64_t> SendSaveLoad() {
  static const SaveLoadEventRecord event;
  return Send(EventKind::SaveLoad, &event);
}

std::vector<std::uint64_t> SendGameReset(std::uint8_t firstByte) {
  // Built on the stack for each call, so a sink must not keep the pointer after it returns.
  GameResetEventRecord event;
  event.first = firstByte;
  return Send(EventKind::GameReset, &event);
}

}  // namespace Standin
