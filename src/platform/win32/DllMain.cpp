// The module's Windows entry: records the instance handle through which the editor loads its
// bitmaps and registers its window class.
#include "platform/Module.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    platform::setModuleHandle(instance);
    return TRUE;
}
