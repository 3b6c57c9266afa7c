// Runs a frame's display list through our graphics engine into an 8888 frame
// buffer at VRAM 0 (stride 512, depth at 0x110000) cleared to black or to a
// colour of the test's (ABGR), with smooth shading as the display manager
// sets it up, and reads its pixels back.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/GuestMemory.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"
#include "vtg/VtgContext.h"

inline void RunFrameIntoVram(VtgContext* ctx, uint32_t clear = 0) {
  std::memset(guest::VramBase(), 0, 0x110000);
  for (uint32_t i = 0; clear && i < 512 * 272; ++i) std::memcpy(guest::VramBase() + 4 * i, &clear, 4);
  ge::Engine engine;
  engine.Reset();
  for (uint32_t word :
       {uint32_t(ge::kPsm) << 24 | 3, uint32_t(ge::kFbp) << 24, uint32_t(ge::kFbw) << 24 | 512,
        uint32_t(ge::kZbp) << 24 | 0x110000, uint32_t(ge::kZbw) << 24 | 512, uint32_t(ge::kShade) << 24 | 1})
    engine.Apply(word);
  engine.Run(VtgContext__GetFrameList(ctx));
}

// ABGR of a frame-buffer pixel.
inline uint32_t VramPixel(int x, int y) {
  uint32_t v;
  std::memcpy(&v, guest::VramBase() + (y * 512 + x) * 4, 4);
  return v;
}
