// The library's entry point: nothing to do on attach or detach. Static
// initialisation and teardown run around it under the loader lock.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
