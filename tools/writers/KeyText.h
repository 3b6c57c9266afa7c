// Key recordings as text, so that walks live in the repository as lines a
// person can read and edit:
//
//   # a comment
//   40 START                 one frame (frames count from 1, as --trace does)
//   60-150 UP                frames 60 to 150
//   151-200 UP RIGHT         several buttons at once
//   201-260 stick 255 128    the analog stick, the pad's 0..255 (128 centre)
//   300- CONFIRM             from frame 300 on, for good (the last line only)
//
// Frames no line names hold no input; lines go forward in time and do not
// overlap. After the last line the recording lets go, unless it ends with an
// open range. Button names: LEFT DOWN RIGHT UP SQUARE CANCEL CONFIRM TRIANGLE
// L R HOLD SELECT START, or a raw 0xNNNN word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// One run of a stream: value lasts repeat + 1 frames. Stick values keep the
// signed stick byte (0 the centre) in the low byte.
struct KeyRun {
  uint16_t repeat = 0;
  uint16_t value = 0;
  bool operator==(const KeyRun&) const = default;
};

enum { kKeyButtons, kKeyStickX, kKeyStickY, kKeyStreamCount };

// Runs per stream the game's key player takes.
inline constexpr size_t kKeyRunCapacity = 32768;

struct KeyStreams {
  std::vector<KeyRun> streams[kKeyStreamCount];
};

// False with "line N: why" for a malformed line, lines out of order, or a
// text that needs more runs than the player keeps.
bool ParseKeyText(const std::string& text, KeyStreams* out, std::string* error);

// The key file: per stream a u32 run count, then {u16 repeat, u16 value}
// runs, little-endian; a stick run's pad byte is 0.
std::vector<uint8_t> KeyFileImage(const KeyStreams& keys);

// The reverse, strict: false with the reason when a section is cut short,
// holds more runs than the player keeps, or bytes follow the last section.
bool ReadKeyFile(const uint8_t* data, size_t size, KeyStreams* out, std::string* error);

// The text form of a recording, which ParseKeyText reads back to the same
// runs when each stream's neighbouring runs differ (as recorders write them).
std::string KeyText(const KeyStreams& keys);

}  // namespace writers
