// Our declarations of the game's event-sink classes. The game calls a sink
// through its vtable as MSVC lays it out: slot 0 the deleting destructor
// (this, flags), slot 1 OnEvent (this, event, source) returning a 32-bit result.
//
// mingw compiles with the Itanium ABI, where a virtual destructor takes two
// slots (complete and deleting) and would push OnEvent to slot 2. So SinkBase
// declares no virtual destructor: its first virtual function stands in slot 0
// with the signature of MSVC's deleting destructor, and OnEvent follows in slot 1.
#pragma once

#include <cstdint>

namespace Orlendi {

struct PlayerUpdateEvent;
struct SaveLoadEvent;
namespace Events {
struct GameResetEvent;
}

template <class Event>
class BSTEventSource;

enum class BSEventNotifyControl : std::int32_t { Continue = 0, Stop = 1 };

namespace BSTEventDetail {
class SinkBase {
 public:
  // Slot 0: MSVC's deleting destructor. flags bit 0 asks to free the object.
  virtual void* DeletingDestructor(std::uint32_t flags);

 protected:
  SinkBase() = default;
  ~SinkBase() = default;
};
}  // namespace BSTEventDetail

template <class Event>
class BSTEventSink : public BSTEventDetail::SinkBase {
 public:
  // Slot 1. The game passes the event by reference, which MSVC passes as a pointer.
  virtual BSEventNotifyControl OnEvent(const Event* event, BSTEventSource<Event>* source) {
    (void)event;
    (void)source;
    return BSEventNotifyControl::Continue;
  }

 protected:
  BSTEventSink() = default;
  ~BSTEventSink() = default;
};

// Raw slot indices, as the game calls them.
namespace SinkSlot {
inline constexpr int DeletingDestructor = 0;
inline constexpr int OnEvent = 1;
}  // namespace SinkSlot

}  // namespace Orlendi

namespace Orlendi::BSTEventDetail {
// The plugin's sinks are static objects that nothing unregisters; there is
// nothing to free, whatever the flags ask.
inline void* SinkBase::DeletingDestructor(std::uint32_t flags) {
  (void)flags;
  return this;
}
}  // namespace Orlendi::BSTEventDetail
