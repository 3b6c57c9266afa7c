// The debug text's own 8x8 ASCII font (drawn for this project).
#pragma once

#include <cstdint>

inline constexpr int kDebugFontFirst = 32;   // ' '
inline constexpr int kDebugFontGlyphs = 95;  // ' ' .. '~'
// Rows top to bottom, bit 7 = left column.
extern const uint8_t kDebugFont8x8[kDebugFontGlyphs][8];
