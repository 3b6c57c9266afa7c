// Display manager: pacing on the virtual clock, the power tick, the notice
// icon's blinking, and the clear of a begun frame.
#include "graphics/CMDisplayMng.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/GuestMemory.h"
#include "platform/Power.h"
#include "platform/Time.h"
#include "platform/ge/GeUtil.h"

namespace {

// Runs a display manager against a host clock that the tests move by hand and reads the outcome as
// counts: vblanks waited, flips, power ticks, blinks and pixels. Frame spends the logic's vblanks
// and then calls EndFrame, which waits, flips, sends the power tick and runs the screenshot hook.
// The icon tests build on the same fixture and reach the picture lookup through g_noticeSlot,
// which has to hold its value before SetupNoticeIcon is called.
uint32_t g_noticeSlot = 0;
// Any name but the exact "Menu001_usa" gives 0, which the icon setup takes as not found.
uint32_t FindNotice(const char* name) { return std::strcmp(name, "Menu001_usa") == 0 ? g_noticeSlot : 0; }

class DisplayMng : public ::testing::Test {
 protected:
  // The clock and power counters are reset before the manager exists, so each test starts from the
  // same state. g_noticeSlot is a global and would otherwise keep the value of the test before.
  void SetUp() override {
    hosttime::SetClockMode(hosttime::ClockMode::kFree);
    hosttime::SetClockDriver();
    power::Reset();
    CreateDisplayMng();
    display_ = static_cast<CMDisplayMngPsp*>(GetDisplayMng());
    display_->Init(0.0f, 0.0f, 0.0f, 0.0f);
    g_noticeSlot = 0;
    SetNoticePictureLookup(FindNotice);
  }
  void TearDown() override {
    SetNoticePictureLookup(nullptr);
    DestroyDisplayMng();
  }
  // A frame whose logic takes `logic` vblanks; returns the vblanks EndFrame waited.
  uint32_t Frame(uint32_t logic) {
    // The logic's vblanks pass before the count is taken, so the result holds only what EndFrame
    // itself waited.
    hosttime::AdvanceVblanks(logic);
    uint32_t before = hosttime::GetVcount();
    display_->EndFrame();
    return hosttime::GetVcount() - before;
  }

  CMDisplayMngPsp* display_ = nullptr;
};

TEST_F(DisplayMng, FramesFlipOnEverySecondVblankAtTheLeast) {
  struct Case {
    uint32_t logic, waits, interval;
  };
  // The interval is logic plus waits: 0 + 2 and 1 + 1 are filled up to 2, while 3 + 0 flips at 3
  // without waiting for a further even vblank.
  const Case cases[] = {{0, 2, 2}, {1, 1, 2}, {2, 0, 2}, {3, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logic);
    // The flip made here is the one the next interval is measured from, whatever the case before
    // it left.
    Frame(0);  // a steady start
    int32_t lastFlip = GetDisplayPacing().lastFlip;
    EXPECT_EQ(Frame(c.logic), c.waits);
    EXPECT_EQ(GetDisplayPacing().lastFlip - lastFlip, static_cast<int32_t>(c.interval));
  }
}

TEST_F(DisplayMng, ElevenLateFramesPassWithoutWaitingTheTwelfthWaits) {
  Frame(0);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Frame(2), 0u) << "late frame " << i + 1;
  EXPECT_EQ(GetDisplayPacing().lateFrames, 11);
  // Logic of 2 vblanks leaves nothing to wait for and already counts as late. The twelfth such
  // frame in a row waits 1 more, so it takes 2 + 1 = 3 vblanks, and the late count returns to 0.
  EXPECT_EQ(Frame(2), 1u);
  EXPECT_EQ(GetDisplayPacing().lateFrames, 0);
  EXPECT_EQ(Frame(2), 0u) << "the allowance starts again";
}

TEST_F(DisplayMng, EachFlipTogglesTheDrawBufferAndSwapsTheBuffers) {
  EXPECT_EQ(GetDisplayPacing().drawBufferIndex, 0);
  EXPECT_EQ(GeuDrawBufferOffset(), 0u);
  Frame(0);
  EXPECT_EQ(GetDisplayPacing().drawBufferIndex, 1);
  EXPECT_EQ(GeuDrawBufferOffset(), kDisplayBufferSize);
  // The buffer just finished, at offset 0, is now the one shown, while drawing has moved on to the
  // second.
  EXPECT_EQ(GetDisplayFrameBuf().address, guest::VramBase());
  Frame(0);
  EXPECT_EQ(GetDisplayPacing().drawBufferIndex, 0);
  EXPECT_EQ(GeuDisplayBufferOffset(), kDisplayBufferSize);
}

TEST_F(DisplayMng, PowerTickAskedInAFrameIsSentOnceAtItsEnd) {
  Frame(0);
  EXPECT_EQ(display_->RequestPowerTick(), 1);
  // A second request before the frame ends adds no second tick: requests are not counted up.
  // EndFrame uses the request up, so the last Frame below sends nothing.
  display_->RequestPowerTick();
  EXPECT_EQ(power::TickCount(), 0u);
  Frame(1);
  EXPECT_EQ(power::TickCount(), 1u);
  Frame(1);
  EXPECT_EQ(power::TickCount(), 1u);
}

TEST_F(DisplayMng, ScreenshotHookRunsOncePerFrameBeforeTheSwap) {
  static int calls = 0;
  static uint32_t drawOffsetSeen = 0;
  // The hook captures nothing and reports through statics, which keep their values if the test is
  // repeated in one process.
  calls = 0;
  SetDisplayScreenshotHook([] {
    ++calls;
    drawOffsetSeen = GeuDrawBufferOffset();
  });
  Frame(0);
  SetDisplayScreenshotHook(nullptr);
  EXPECT_EQ(calls, 1);
  // Offset 0 is the buffer this frame was drawn in; after the swap the hook would have seen
  // kDisplayBufferSize.
  EXPECT_EQ(drawOffsetSeen, 0u);
}

class NoticeIcon : public DisplayMng {
 protected:
  void SetUp() override {
    DisplayMng::SetUp();
    // Must come before the setup call, which looks the picture up at once.
    g_noticeSlot = 7;
    display_->SetupNoticeIcon(1);
  }
  void Draw(int frames) {
    for (int i = 0; i < frames; ++i) display_->DrawNoticeIcon(nullptr);
  }
};

TEST_F(NoticeIcon, SetupFindsTheLanguagePictureAndPlacesTheCorner) {
  EXPECT_EQ(display_->GetNoticePicture(), 7u);
  EXPECT_EQ(display_->GetNoticeBlinks(), 256);
  const CMNoticeSprite& s = display_->GetNoticeSprite();
  // The sprite is the part's size, one pixel in from 8 pixels off the corner.
  EXPECT_EQ(s.x1 - s.x0, s.u1 - s.u0);
  EXPECT_EQ(s.y1 - s.y0, s.v1 - s.v0);
  // On the 480 by 272 screen this puts the right and bottom edges at 473 and 265.
  EXPECT_EQ(s.x1, 480 - 8 + 1);
  EXPECT_EQ(s.y1, 272 - 8 + 1);
  display_->SetupNoticeIcon(0);
  EXPECT_EQ(display_->GetNoticePicture(), 0u);
}

TEST_F(NoticeIcon, StartGivesSixteenBlinksOfThirtyTwoFrames) {
  display_->StartNoticeIcon();
  EXPECT_EQ(display_->GetNoticeBlinks(), 16);
  for (int blink = 15; blink >= 0; --blink) {
    Draw(31);
    EXPECT_EQ(display_->GetNoticeBlinks(), blink + 1);
    // Each draw takes 8 from the alpha: 31 draws leave 255 - 248 = 7. One more step would pass
    // below 0, so the 32nd draw ends the blink and puts the alpha back to 255.
    EXPECT_EQ(display_->GetNoticeAlpha(), 255 - 31 * 8);
    Draw(1);
    EXPECT_EQ(display_->GetNoticeBlinks(), blink);
    EXPECT_EQ(display_->GetNoticeAlpha(), 255);
  }
  Draw(5);
  EXPECT_EQ(display_->GetNoticeAlpha(), 255) << "an icon that is off does not fade";
}

TEST_F(NoticeIcon, StopMidBlinkFinishesTheBlinkStopWhileIdleDoesNothing) {
  display_->StartNoticeIcon();
  Draw(10);
  display_->StopNoticeIcon();
  // Stopping cuts the 16 blinks to the one in progress. 10 draws are done, so 22 more complete its
  // 32. A stop at 0 must not raise the count to 1, or an idle icon would blink again.
  EXPECT_EQ(display_->GetNoticeBlinks(), 1);
  EXPECT_EQ(display_->GetNoticeAlpha(), 255 - 80) << "the blink goes on";
  Draw(22);
  EXPECT_EQ(display_->GetNoticeBlinks(), 0);
  display_->StopNoticeIcon();
  EXPECT_EQ(display_->GetNoticeBlinks(), 0);
  EXPECT_EQ(display_->GetNoticeAlpha(), 255);
}

TEST_F(NoticeIcon, MissingPictureChangesNothing) {
  display_->StartNoticeIcon();
  Draw(3);
  CMNoticeSprite before = display_->GetNoticeSprite();
  g_noticeSlot = 0;  // "Menu001_usa" is not in the registry
  display_->SetupNoticeIcon(1);
  EXPECT_EQ(display_->GetNoticePicture(), 7u);
  EXPECT_EQ(display_->GetNoticeBlinks(), 16);
  EXPECT_EQ(display_->GetNoticeAlpha(), 255 - 24);
  EXPECT_EQ(std::memcmp(&before, &display_->GetNoticeSprite(), sizeof before), 0);
}

TEST_F(DisplayMng, BeginFrameClearsToThePackedClearColour) {
  struct Case {
    float r, g, b, a;
    uint32_t rgb;
  };
  // Red goes to the lowest byte and fractions are cut, not rounded: 0.5 * 255 = 127.5 gives 7F and
  // 0.25 * 255 = 63.75 gives 3F, so the second case packs to 3F7FFF.
  const Case cases[] = {{0, 0, 0, 0, 0x000000}, {1.0f, 0.5f, 0.25f, 1.0f, 0x3F7FFF}, {0.2f, 1.0f, 0.0f, 0.5f, 0x00FF33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    display_->Init(c.r, c.g, c.b, c.a);
    display_->BeginFrame(nullptr);
    // No frame is ended here, so the draw offset still names the buffer BeginFrame cleared. Rows
    // lie kFrameBufferWidth pixels apart, of which the visible 480 are checked.
    const auto* px = reinterpret_cast<const uint32_t*>(guest::VramBase() + GeuDrawBufferOffset());
    int wrong = 0;
    for (uint32_t y = 0; y < 272; ++y)
      for (uint32_t x = 0; x < 480; ++x) wrong += px[y * kFrameBufferWidth + x] != c.rgb;  // alpha: the stencil, 0
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
