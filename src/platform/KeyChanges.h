// Key and mouse-button changes stamped at the moment the platform saw them, for placing
// each at its own frame of an audio block. The platform's watcher (the key watch thread on
// X11, the raw-input thread on Windows; on the headless build, the test) writes every press
// and release into one ring as it happens; each plug-in instance reads them with a
// KeyChangeReader of its own, in the order they were written. The per-block key reads of
// Input.h are unchanged beside them.
//
// The ring holds the last kKeyChangeRingSize changes of the process. A reader that falls
// further behind than that has missed some (`missedSome`) and starts again at the oldest
// change still held; its caller then trusts the key reads for that block.
//
// Threads: one writer at a time (the watcher thread; on the headless build the test's
// thread); any number of readers, each used by one thread (an instance's audio thread).
// Writing and reading are lock-free, allocate nothing and make no system call; the ring is
// constant-initialised and trivially destroyed, so it outlives every thread that uses it and
// a forked child's copy is harmless.
#pragma once

#include <cstdint>

namespace platform {

// Virtual-key codes as keyState reads them, with sides: a change of a modifier names its
// side (0xA0 left shift, 0xA1 right shift, 0xA2/0xA3 control, 0xA4/0xA5 alt), never the
// either-side codes 0x10, 0x11 and 0x12. Mouse buttons are the physical kVkLeftButton,
// kVkRightButton and kVkMiddleButton. Key repeats are not changes.
struct KeyChange {
    int64_t time = 0; // nanoseconds of monotonicNanoseconds()
    int32_t virtualKey = 0;
    bool down = false;
};

constexpr uint32_t kKeyChangeRingSize = 1024; // a power of two

// The clock that stamps the changes: monotonic nanoseconds, comparable across threads of the
// process (CLOCK_MONOTONIC on Linux, the performance counter on Windows). One read costs no
// more than the system's clock read (no kernel entry where the system has a fast path); the
// audio thread reads it once per block.
int64_t monotonicNanoseconds();

// Writes a change into the ring: for the platform's watcher (and the headless tests).
void publishKeyChange(const KeyChange& change);

// One instance's place in the ring. A new reader starts after the changes written so far.
class KeyChangeReader {
public:
    KeyChangeReader();

    // The oldest unread change, left unread (so that a full block can leave it for the next).
    // False when every change written has been read.
    bool peek(KeyChange& change);
    // Moves past the change that peek answered.
    void pop();
    // Moves past everything written so far.
    void skipAll();
    // Whether changes were lost since the last call (the reader fell behind the ring), and
    // clears the mark.
    bool missedSome();

private:
    uint64_t position;
    bool missed = false;
};

} // namespace platform
