// The growable text buffer.
#include "ui/CMTextBuffer.h"

#include <new>

// Text is kept as 16-bit units in one owned array: PutChar and Append write at a shared position,
// and the readers stop at the first 0 or at the capacity. The terminator comes from the
// zero-filled allocation, since Append does not copy the 0. Allocate discards the old text; if it
// fails, the capacity is 0 and writes are dropped.
void CMTextBuffer::Allocate(uint32_t capacity) {
  delete[] units_;
  units_ = capacity ? new (std::nothrow) uint16_t[capacity]() : nullptr;
  capacity_ = units_ ? capacity : 0;
  write_ = 0;
}

void CMTextBuffer::PutChar(uint16_t unit) {
  if (write_ < capacity_) units_[write_++] = unit;
}

void CMTextBuffer::Append(const uint16_t* text) {
  for (; text && *text; ++text) PutChar(*text);
}

int32_t CMTextBuffer::CountLines() const {
  if (!units_ || capacity_ == 0 || units_[0] == 0) return 0;
  int32_t lines = 1;
  // "a", line feed, "b" counts 2, and so does "a" with a final line feed.
  for (uint32_t i = 0; i < capacity_ && units_[i]; ++i) lines += units_[i] == 10;
  return lines;
}

uint16_t* CMTextBuffer::CopyLines(uint16_t* out, int32_t outCapacity, int32_t firstLine, int32_t lineCount) const {
  if (!out || outCapacity <= 0) return out;
  int32_t written = 0;
  int32_t line = 0;
  for (uint32_t i = 0; lineCount > 0 && units_ && i < capacity_ && units_[i]; ++i) {
    if (line >= firstLine + lineCount) break;
    // A full output drops units but the scan goes on; the last place is kept for the 0.
    if (line >= firstLine && written < outCapacity - 1) out[written++] = units_[i];
    if (units_[i] == 10) ++line;
  }
  out[written] = 0;
  return out + written + 1;
}
