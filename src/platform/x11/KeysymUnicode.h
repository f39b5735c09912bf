// What a keysym types: the Unicode character of the keysyms that stand for one (Latin-1,
// the Unicode range, the legacy national sets), and for a dead key the spacing accent it
// waits with, which is what a keycap shows. 0 for keysyms that type nothing (function keys,
// modifiers, NoSymbol).
//
// Threads: any; a pure function of constant tables.
#pragma once

#include <cstdint>

namespace x11 {

uint32_t keysymCharacter(unsigned long keysym);

} // namespace x11
