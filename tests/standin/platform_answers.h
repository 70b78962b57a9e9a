// What the stand-in's platform answers, apart from how the calls reach it:
// on Windows the plugin's imports are swapped for fakes (platform.cpp), in the
// workbench's build the calls are the platform's own (platform_wasm.cpp).
// Both answer from these records.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace Standin::PlatformAnswers {

// The box is recorded and answered: the next queued answer, else IDOK for an
// OK box and IDNO for a question.
int MessageBox(const char* text, const char* caption, unsigned style);
// The end of a process is recorded; the handler, if any, runs after.
void Terminate(bool currentProcess, unsigned exitCode);
// A key's state as the game's keyboard holds it; the query is recorded.
bool KeyDown(int virtualKey);
// Key queries stop being recorded (the process is ending).
void StopRecordingKeys();
// After every move of the virtual clock, to the time it moved to: a move that
// reaches the end of the settings reader's timed wait returns once the reader
// is asleep again (see SetVirtualNow).
void ClockMoved(std::int64_t now);

}  // namespace Standin::PlatformAnswers
