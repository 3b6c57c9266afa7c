// Texture rows are addressed by the buffer width, also when it is narrower
// than the power-of-two texture size (a 480-texel picture in a 512 texture).
#include <gtest/gtest.h>

#include "GeTestKit.h"
#include "platform/ge/GeSample.h"

namespace {

using namespace getest;

TEST(GeTextureRows, TexelsAreFoundAtTheBufferWidthNotTheTextureWidth) {
  struct Case {
    uint32_t bufferWidth;
    uint32_t sizeLog2;
  } cases[] = {{480, 9}, {512, 9}, {64, 7}, {16, 4}};
  for (const Case& c : cases) {
    Guest mem;
    const uint32_t side = 1u << c.sizeLog2;
    // 8888 texels whose value names their row and column in the buffer.
    auto* texels = mem.Alloc<uint32_t>(size_t{c.bufferWidth} * side * 4);
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < c.bufferWidth; ++x) texels[y * c.bufferWidth + x] = y << 16 | x;
    Regs r{};
    const uint32_t addr = guest::ToGuest(texels);
    r.cmd[kTextureOn] = 1;
    r.cmd[kTexFormat] = 3;
    r.cmd[kTbp0] = addr & 0xFFFFFF;
    r.cmd[kTbw0] = (addr >> 8 & 0x0F0000) | c.bufferWidth;
    r.cmd[kTsize0] = c.sizeLog2 | c.sizeLog2 << 8;
    SampleState s;
    ASSERT_TRUE(BuildSampleState(r, s)) << c.bufferWidth;
    const uint32_t y = side - 3, x = c.bufferWidth - 2;
    float u = static_cast<float>(x) + 0.5f, v = static_cast<float>(y) + 0.5f;
    uint32_t got = 0;
    SampleSpan(s, ChooseLevel(s, 0.0f), 1, &u, &v, &got);
    EXPECT_EQ(got, y << 16 | x) << "buffer width " << c.bufferWidth;
  }
}

}  // namespace
