// The stand-in game's event sources: the three getters, AddEventSink recording
// each registration in order, and delivery of events the way the game's MSVC
// code does it: a call through raw slot 1 of the sink object's table with
// (sink, event, source), the result read as the whole of RAX.
#pragma once

#include <cstdint>
#include <vector>

namespace Standin {

enum class EventKind { SaveLoad, PlayerUpdate, GameReset };

struct SinkRegistration {
  void* source = nullptr;
  void* sink = nullptr;
  EventKind kind = EventKind::SaveLoad;
};

// Writes GetSaveLoadEventSource, GetPlayerUpdateEventSource,
// GetGameResetEventSource and AddEventSink at their host offsets. Idempotent.
void InstallEvents();

void* EventSource(EventKind kind);  // the source the getter of that kind returns
int EventSourceQueries(EventKind kind);
std::vector<SinkRegistration> SinkRegistrations();  // every AddEventSink call, in order

// The game's event records. Only the game-reset event's first byte is read.
struct PlayerUpdateEventRecord {
  std::uint8_t bytes[0x10] = {};
};
struct SaveLoadEventRecord {
  std::uint8_t bytes[0x10] = {};
};
struct GameResetEventRecord {
  std::uint8_t first = 0;
  std::uint8_t rest[0xF] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A,
                            0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
};

// Calls raw slot 1 of `sink` with (sink, event, source); returns RAX whole.
std::uint64_t DeliverToSink(void* sink, const void* event, void* source);
// Calls raw slot 0 (MSVC's deleting destructor) with (sink, flags); returns RAX whole.
std::uint64_t DestroySink(void* sink, std::uint32_t flags);

// Delivers an event to every sink registered for its kind, in registration
// order, with that kind's source; returns each result whole.
std::vector<std::uint64_t> SendPlayerUpdate();
std::vector<std::uint64_t> SendSaveLoad();
std::vector<std::uint64_t> SendGameReset(std::uint8_t firstByte);

}  // namespace Standin
