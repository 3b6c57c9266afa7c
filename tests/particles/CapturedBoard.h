// A frame whose screen and captured copy are a checkerboard, for the draws
// that sample the captured frame back over it (the heat haze, the glow).
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMRenderHelper.h"
#include "platform/GuestMemory.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace ptest {

// Squares of 16 pixels with a corner at the screen centre.
inline uint32_t Checker(int x, int y) {
  return (((x - 240 + 4096) / 16 + (y - 136 + 4096) / 16) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
}

// Ends the frame's list and runs it over the board, its capture holding the
// same board.
inline void RenderOverCapturedBoard(drawtest::Frame& frame) {
  const int lines = CMGimMemMngPsp::GetScratchLines();
  frame.BindTextures();
  VtgContext__EndFrame(frame.ctx);
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 512; ++x) {
      const uint32_t c = Checker(x, y);
      std::memcpy(guest::VramBase() + (y * 512 + x) * 4, &c, 4);
    }
  auto* scratch = reinterpret_cast<uint16_t*>(guest::VramBase() + kScratchVramOffset);
  for (int ty = 0; ty < lines; ++ty)
    for (int tx = 0; tx < 256; ++tx)
      scratch[ty * 256 + tx] = (Checker(tx * 480 / 256, ty * 272 / lines) & 0xFF) ? 0xFFFF : 0x0000;
  std::memset(guest::VramBase() + 0x110000, 0, 512 * 272 * 2);
  getest::ListWriter w(frame.mem.Alloc<uint32_t>(256));
  getest::Targets(w);
  w.Cmd(ge::kOffsetX, 1808 << 4), w.Cmd(ge::kOffsetY, 1912 << 4);
  w.Cmd(ge::kEnd);
  ge::Engine engine;
  drawtest::RunReported(engine, {w.Start(), VtgContext__GetFrameList(frame.ctx)});
}

}  // namespace ptest
