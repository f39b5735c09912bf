// The component's state as the VST3 edition saves it: all ten programs, their names and the
// current program, in bytes that read the same on every platform (little-endian):
//
//   "ZbS3"                      magic
//   u32 version                 1
//   i32 current program
//   i32 programs                10 when this version writes it
//   i32 values per program      the parameters of the writer's version
//   per program: u32 name bytes, the name (UTF-8, no terminator), then one f32 per value
//
// Growth, as the other editions' saved work: a program of fewer values (an earlier version
// with fewer parameters) loads the values it holds and the rest take a new program's
// defaults; one of more values (a later version) loads the values this version knows; a
// later format version only ever appends after the programs, and what follows them is passed
// over. A state that is damaged (wrong magic, cut short, a program of no values, a value that
// is not a number, a name too long or holding a NUL) is refused whole and changes nothing.
// Values are clamped into the table's ranges; a current program out of range becomes the
// nearest one; programs beyond the ten are passed over, and a state of fewer leaves the others
// as they are.
//
// Threads: the host's UI thread (getState/setState); the byte work allocates, so never the
// audio thread.
#pragma once

#include "vst3/Programs.h"
#include "vst3/Vst3Base.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vst3edition {

constexpr uint32_t kStateVersion = 1;
// The most bytes a state may take: far beyond any this plug-in writes, short of exhausting
// memory on a damaged stream.
constexpr size_t kMaxStateBytes = 16u << 20;

std::vector<uint8_t> encodeState(const Programs& programs);

// Reads `size` bytes into `programs`: all of it, or, when the state is damaged, nothing
// (and false).
bool decodeState(const uint8_t* data, size_t size, Programs& programs);

// The state through a host's stream: written from the stream's position; read from its
// position to its end. kResultFalse for a stream that fails or a damaged state (nothing
// changed), kInvalidArgument for a null stream.
vst3::tresult writeState(vst3::IBStream* stream, const Programs& programs);
vst3::tresult readState(vst3::IBStream* stream, Programs& programs);

} // namespace vst3edition
