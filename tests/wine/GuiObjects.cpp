/*
 * Snapshots live GDI and USER objects two ways: the GetGuiResources totals, and the number of
 * handle values from 1 to 0xFFFF that GetObjectType or IsWindow accept. operator<< prints each
 * kind as total/indexed.
 */
#include "GuiObjects.h"

#include <cstdint>

namespace wine_test {

ObjectCounts countObjects() {
    ObjectCounts c{GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                   GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), 0, 0};
    for (uintptr_t index = 1; index < 0x10000; ++index) {
        c.gdiIndexed += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
        c.userIndexed += IsWindow(reinterpret_cast<HWND>(index)) != 0;
    }
    return c;
}

std::ostream& operator<<(std::ostream& out, const ObjectCounts& c) {
    return out << "GDI " << c.gdiResources << "/" << c.gdiIndexed << ", USER " << c.userResources
               << "/" << c.userIndexed;
}

} // namespace wine_test
