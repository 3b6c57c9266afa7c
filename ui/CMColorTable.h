// The eight text colours that colour codes 16..23 of a message select.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CMColorTable {
 public:
  static constexpr int kCount = 8;

  CMColorTable();
  // Indices outside 0..7 give white and set nothing.
  virtual const VtgColor* GetColor(int index);
  virtual void SetColor(int index, const VtgColor& rgba);

 private:
  VtgColor colors_[kCount];
};
