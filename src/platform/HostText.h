// Texts handed to the host. The plug-in keeps its texts in UTF-8 (a key's legend on a German
// or French layout may be "Ö" or "é"); VST 2.x hosts on Windows read parameter names and
// labels as bytes of the system's ANSI code page.
//
// Threads: any; no state of its own.
#pragma once

namespace platform {

// Writes `utf8` into `target` as the host reads texts: at most `size` - 1 bytes and the NUL.
// On Windows that is the ANSI code page (a character it lacks becomes its nearest one, or
// '?'); elsewhere the UTF-8 bytes themselves. ASCII is unchanged everywhere.
void toHostText(const char* utf8, char* target, int size);

} // namespace platform
