// A plain growable UTF-16 buffer (the message list screen) with line counting
// and copying of line ranges.
#pragma once

#include <cstdint>

class CMTextBuffer {
 public:
  explicit CMTextBuffer(uint32_t capacity) { Allocate(capacity); }
  ~CMTextBuffer() { delete[] units_; }
  CMTextBuffer(const CMTextBuffer&) = delete;
  CMTextBuffer& operator=(const CMTextBuffer&) = delete;

  void Allocate(uint32_t capacity);
  void Rewind() { write_ = 0; }
  // Writes beyond the capacity are dropped; readers stop at the capacity.
  void PutChar(uint16_t unit);
  void Append(const uint16_t* text);

  // Line feeds before the first 0, plus one for a non-empty text.
  int32_t CountLines() const;
  // Lines firstLine .. firstLine + lineCount - 1 (each with its line feed) into
  // out, at most outCapacity - 1 units and a 0; returns the unit after the 0.
  uint16_t* CopyLines(uint16_t* out, int32_t outCapacity, int32_t firstLine, int32_t lineCount) const;

  const uint16_t* GetText() const { return units_; }
  uint32_t GetCapacity() const { return capacity_; }

 private:
  uint32_t capacity_ = 0;
  uint16_t* units_ = nullptr;
  uint32_t write_ = 0;
};
