// The settings reloads of a save or load and of a game reset, read on a thread
// of the plugin's own: the game thread that asks returns at once and never
// waits for the reads. While a read has found bReloadOnFileChange set, the
// same thread watches the plugin folder: a change to either file, once the
// file has been left alone for 250 ms, is read the same way and staged for
// the next pass, with no grace; a file that cannot be read whole (changing
// under the reads, or locked by another program) is read again on its next
// change or after a short wait, the current settings staying whole meanwhile.
#pragma once

namespace Orlendi {

// Starts the reader thread, once (start-up, after the key thread; otherwise the
// first request). When no thread can be made, each reload is read on the
// thread that asks for it (a request made while the thread was being made, on
// the thread that tried to make it).
void StartSettingsReader();

// Asks for a complete reload: the reader reads both files with LoadSettings's
// reads, in its order, after the latest request, and stages the records for
// the next pass to adopt before it reads anything. A request made while a read
// is under way is read again, from the start; a read that fails keeps the
// current settings whole. `restartsGrace`: once the reload is in, the grace
// after a save or load starts again from there. Returns without waiting,
// allocates nothing (the first request may start the thread) and makes no
// game call.
void RequestSettingsReload(bool restartsGrace);

// From a request until its records are adopted (or its read failed), also
// while they are read but wait for a pass to adopt them: passes hold the rules
// meanwhile, however long the read takes. A saved file's reload holds
// nothing. The caller holds StateLock.
bool SettingsReloadOutstanding();

}  // namespace Orlendi
