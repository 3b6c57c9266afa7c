// A number field of the development screens: edited with the pad (left and
// right by one, L and R by ten) and printed with the debug text printer.
#pragma once

#include <cstdint>

class CMDebugText;

class CMNumberSelector {
 public:
  CMNumberSelector();
  int32_t GetValue() const { return value_; }
  void SetValue(int32_t v);
  // A value outside the new range is moved to its nearer end.
  void SetRange(int32_t min, int32_t max);
  void SetPosition(int32_t x, int32_t y) { x_ = x, y_ = y; }
  // Non-zero: past an end the value comes round to the other one.
  void SetWrap(uint8_t flag) { wrap_ = flag; }
  // Pad 0's repeat word; 1 when the value changed.
  int32_t Update();
  void Draw(CMDebugText* printer) const;
  const char* GetText() const { return text_; }

 private:
  uint8_t wrap_ = 0;
  int32_t x_ = 0, y_ = 0;
  int32_t value_ = 0;
  int32_t min_ = 0;
  int32_t max_ = 99;
  char text_[16] = {};
};
