// Linked into every test executable: a crash that no test catches (on another
// thread, or while the process exits) ends the process at once with a failure
// code and one line naming it. Without this the system's handler offers a
// debugger and can wait for an answer until the test's timeout, and a crash
// after main has returned leaves the exit code that main gave.
#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  char line[160];
  const int length = std::snprintf(line, sizeof line, "crash: exception 0x%08lX at %p in thread %lu\n",
                                   record.ExceptionCode, record.ExceptionAddress, GetCurrentThreadId());
  // Straight to the handle: the C runtime's stream may be locked by the
  // thread that crashed or by an exiting one.
  DWORD written = 0;
  if (length > 0)
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  // Wine gives its parent only the low byte of the exit code; keep it non-zero.
  const UINT code = (record.ExceptionCode & 0xFF) != 0 ? record.ExceptionCode : record.ExceptionCode | 0xFF;
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Before main, after the C runtime has set its own filter, which it replaces.
[[maybe_unused]] const bool installed = (SetUnhandledExceptionFilter(&EndOnCrash), true);

}  // namespace
