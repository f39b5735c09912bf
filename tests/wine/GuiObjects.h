// Counting the process's live GDI and USER objects, to show that something the plug-in does
// again and again leaves none behind. Windows counts them in GetGuiResources. Wine 8 answers
// 0 there, but its handle lookup takes a handle's bare table index, so asking every index
// for its object counts them there.
//
// Threads: any; a count is a snapshot of the whole process.
#pragma once

#include <windows.h>

#include <ostream>

namespace wine_test {

struct ObjectCounts {
    DWORD gdiResources;
    DWORD userResources;
    int gdiIndexed;
    int userIndexed;
    bool operator==(const ObjectCounts& o) const {
        return gdiResources == o.gdiResources && userResources == o.userResources &&
               gdiIndexed == o.gdiIndexed && userIndexed == o.userIndexed;
    }
    bool operator!=(const ObjectCounts& o) const { return !(*this == o); }
};

ObjectCounts countObjects();

std::ostream& operator<<(std::ostream& out, const ObjectCounts& c);

} // namespace wine_test
