// Standard MIDI Files for the bank builder: one file (type 0, or type 1 with
// its tracks merged) turned into the sequencer's MIDI data, and the value
// encoding of the library's own sequence language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// The file's events as one track of delta times and events with their status
// bytes written out: channel events and tempo changes in time order (events
// of equal time in track order), one end-of-track event after the last.
// System-exclusive and other meta events are dropped. `timeBase` receives
// the division (ticks a quarter note). False with a reason for anything else:
// type 2, an SMPTE division or a division of 0, a chunk or event cut short.
bool MidiToSequence(const std::vector<uint8_t>& file, std::vector<uint8_t>* data, int16_t* timeBase,
                    std::string* error);

// A value of the library's language: 0x0n or 0x1n (negated) and n bytes of
// packed decimal, most significant first; 0 is the single byte 0x00.
std::vector<uint8_t> EncodeSeqValue(int64_t v);

}  // namespace writers
