// Debug text: cursor rules, formatting and the font sprites.
#include "graphics/CMDebugText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/DebugFont8x8.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// Turns text into textured 8 x 8 sprites in a draw packet. Begin stores the packet and homes the
// cursor; PrintAt and Printf both end in DrawString, which owns all cursor movement and calls
// DrawChar for whatever is not a line feed or tab. DrawChar takes its glyph from a texture built
// on first use and shared by all instances. The packet pointer is kept after Begin, so the packet
// must outlive the printing.
constexpr uint32_t kFontTexWidth = 128, kFontTexHeight = 64;
constexpr uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

const uint32_t* GetDebugFontTexture() {
  static uint32_t* texels = [] {
    auto* t = static_cast<uint32_t*>(guest::ReserveRam(kFontTexWidth * kFontTexHeight * 4, 64, "debug font"));
    // The static is set once, so a failed reservation stays null for the run and DrawChar then
    // draws nothing.
    if (!t) return t;
    std::memset(t, 0, kFontTexWidth * kFontTexHeight * 4);
    for (int g = 0; g < kDebugFontGlyphs; ++g) {
      // Glyph 33 lands at x 8, y 16: column 1 of the third row.
      uint32_t x0 = (g % 16) * 8, y0 = (g / 16) * 8;
      for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t col = 0; col < 8; ++col)
          if (kDebugFont8x8[g][row] & (0x80 >> col)) t[(y0 + row) * kFontTexWidth + x0 + col] = kWhite;
    }
    return t;
  }();
  return texels;
}

CMDebugText* CMDebugText::Create() { return new CMDebugTextImp; }

void CMDebugText::Begin(VtgPacket* packet) {
  packet_ = packet;
  cursorX_ = originX_;
  cursorY_ = originY_;
}

void CMDebugText::PrintAt(int32_t x, int32_t y, const char* text) {
  cursorX_ = originX_ + x;
  cursorY_ = originY_ + y;
  DrawString(text);
}

void CMDebugText::Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  DrawString(buffer);
}

void CMDebugTextImp::DrawChar(int ch) {
  int glyph = ch - kDebugFontFirst;
  const uint32_t* font = GetDebugFontTexture();
  // Tested before a segment is opened, so a blank adds nothing to the packet. DrawString still
  // advances the cursor by 8 for it.
  if (!packet_ || !font || glyph <= 0 || glyph >= kDebugFontGlyphs) return;  // blanks draw nothing
  guest::GuestAddr start = VtgPacket__BeginPostSegmentInline(packet_);
  auto* w = guest::FromGuest<uint32_t>(start);
  if (!w) return;
  w = VtgGe__SetTextureMode(w, 3, 0, 0, 0);
  w = VtgGe__SetTexture(w, 0, kFontTexWidth, kFontTexHeight, kFontTexWidth, guest::ToGuest(font));
  w = VtgGe__FlushTexture(w);
  w = VtgGe__SetTextureFunction(w, 0, 1, 0);  // modulate, with the texel's alpha
  w = VtgGe__SetTextureFilter(w, 0, 0);       // nearest: the font stays crisp
  float u = static_cast<float>((glyph % 16) * 8), v = static_cast<float>((glyph / 16) * 8);
  float x = static_cast<float>(cursorX_), y = static_cast<float>(cursorY_);
  VtgVector a{x, y, 0, 1}, b{x + 8, y + 8, 0, 1}, uva{u, v, 0, 0}, uvb{u + 8, v + 8, 0, 0};
  VtgColor white{1.0f, 1.0f, 1.0f, 1.0f};
  w = VtgPrim__DrawTexturedRect(w, &a, &b, &uva, &uvb, &white);
  w = VtgGe__EnableTexture(w, 0);
  VtgPacket__EndPostSegmentInline(packet_, VtgGe__Addr(w));
}

void CMDebugTextImp::DrawString(const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    // Unsigned, so bytes above 127 do not turn into negative character codes.
    auto ch = static_cast<unsigned char>(*p);
    if (ch == '\n') {
      cursorX_ = originX_;
      cursorY_ += 18;
    } else if (ch == '\t') {
      // Tab stops lie at 16, 80, 144 and so on, whatever the origin. From 16 the sum is 64, giving
      // 80; from 79 it is 127, masked to 64, again 80; from 80 it is 128, giving 144. A tab on a
      // stop therefore moves to the next one.
      cursorX_ = ((cursorX_ + 48) & ~63) + 16;
    } else {
      DrawChar(ch);
      cursorX_ += 8;
    }
  }
}
