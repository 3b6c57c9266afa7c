// The field's debug lines drawn as line strips into a packet's post segment.
#include <gtest/gtest.h>

#include "math/MathUtil.h"
#include "tests/vtg/VtgTestFrame.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// Queues debug lines, draws them into a packet and counts the line strips in the finished frame's
// command list. A word counts when its top byte is 4 and bits 16 to 18 hold 2: 0x04020002 does,
// 0x04030002 does not.
uint32_t LineStrips(const FlatList& list) {
  uint32_t n = 0;
  for (uint32_t w : list.words)
    if ((w >> 24) == 0x04 && ((w >> 16) & 7) == 2) n++;
  return n;
}

TEST(DebugLineDraw, DrawsEachLineOnceAndEmptiesTheList) {
  // The pass with no lines shows that an empty list emits no strip.
  for (uint32_t lines : {0u, 3u}) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
    CMDebugLineList list;
    for (uint32_t i = 0; i < lines; i++) {
      const VtgVector from{float(i), 0, 0, 1}, to{float(i), -10, 0, 1};
      list.AddLine(&from, &to, 0xFF00FF00u);
    }
    list.Draw(packet);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.First(), nullptr);
    VtgContext__EndFrame(ctx);
    EXPECT_EQ(LineStrips(FlattenList(VtgContext__GetFrameList(ctx))), lines);
    list.Draw(packet);  // nothing queued: nothing happens
  }
}

}  // namespace
