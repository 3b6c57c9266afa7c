// The connection screen's pages and the notice page over the menu's test
// world (every message reads "g.i"), with the program's link over a fake air.
#include <string>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMConnectPages.h"
#include "adhoc/NetNotice.h"
#include "flow/CMMenuLinks.h"
#include "rules/CMVersusRecords.h"
#include "tests/adhoc/PageWorld.h"
#include "tests/adhoc/PairingDrive.h"
#include "tests/adhoc/StandingSession.h"
#include "tests/menu/MenuFixture.h"

namespace {

using namespace menutest;

using adhoctest::g_stick;
using adhoctest::PageOf;

class AdhocPages : public adhoctest::PageFrames<MenuTest> {
 protected:
  void SetUp() override {
    PageFrames::SetUp();
    adhoctest::OpenPageWorld();
    stack = air.AddStack();
    peer = air.AddStack();
    CMAdhocLink::SetEnv(adhoctest::SessionMadeOnStart(stack, [] { return CMMenuMng::TestFlags(kMenuFlagExchange); }));
  }
  void TearDown() override {
    CMMenuMng::Close();
    adhoctest::ClosePageWorld();
    PageFrames::TearDown();
  }
  // Group 10 closes without a session, so one is held under it, standing
  // still: the link does not run it.
  void OpenVersusGroup() {
    adhoctest::HoldStandingSession(stack);
    ASSERT_TRUE(CMAdhoc::Exists());
    CMMenuMng::RequestGroup(10);
    Run(20);
  }
  void OpenConnection(bool exchange = false) {
    CMMenuMng::SetFlags(exchange ? kMenuFlagExchange : kMenuFlagVersusSetup);
    CMMenuMng::RequestGroup(9);
    Run(30);
    ASSERT_EQ(CMMenuMng::GetCurrentGroup(), 9);
    ASSERT_TRUE(CMAdhoc::Exists());
  }
  hostadhoc::Stack* peer = nullptr;
};

// Page 41 over another group: which lines a code shows, from where.
TEST_F(AdhocPages, NoticeLinesByCode) {
  OpenVersusGroup();
  auto* page = PageOf<CMNetNoticePage>(41);
  ASSERT_NE(page, nullptr);
  const struct {
    int32_t code;
    const char* lines[5];  // "" hidden
  } cases[] = {
      {11, {"94.10", "94.11", "94.12", "", ""}},
      {5, {"94.4", "94.5", "94.6", "94.7", "94.8"}},
      {2, {"", "94.1", "", "", ""}},
      {14, {"94.13", "94.14", "", "", ""}},
  };
  for (const auto& c : cases) {
    GetNetNotices().SetNetNotice(c.code, -1);
    Run(40);
    ASSERT_EQ(page->shownCode, c.code);
    for (int i = 0; i < 5; ++i) {
      const std::string want = c.lines[i];
      EXPECT_EQ(Visible(page->Line(i)), !want.empty()) << c.code << " line " << i;
      if (!want.empty()) {
        EXPECT_EQ(Label(page->Line(i)), want) << c.code << " line " << i;
      }
      EXPECT_EQ(page->Line(i)->GetY(), 112.0f + 16.0f * static_cast<float>(i));
    }
  }
}

// A new notice waits for the old one to fade out before its texts go in.
TEST_F(AdhocPages, ANewNoticeWaitsForTheOldOnesFade) {
  OpenVersusGroup();
  auto* page = PageOf<CMNetNoticePage>(41);
  GetNetNotices().SetNetNotice(2, -1);
  Run(30);
  ASSERT_EQ(page->shown, 1);
  GetNetNotices().SetNetNotice(10, -1);
  int swapped = -1;
  for (int f = 1; f <= 30 && swapped < 0; ++f) {
    Frame();
    if (page->shownCode == 10) swapped = f;
    if (swapped < 0) {
      EXPECT_EQ(Label(page->Line(1)), "94.1") << "frame " << f;
    }
  }
  EXPECT_GE(swapped, kMenuFadeFrames) << "the old text fades out first";
  Run(20);
  EXPECT_EQ(page->shown, 1);
  EXPECT_EQ(Label(page->Line(1)), "94.9");
}

TEST_F(AdhocPages, NoticeCountsAndClosing) {
  NetNotices& n = GetNetNotices();
  OpenVersusGroup();
  // The same code again keeps the first count.
  EXPECT_EQ(n.SetNetNotice(14, 240), 0);
  Run(100);
  EXPECT_EQ(n.SetNetNotice(14, 240), 0);
  EXPECT_EQ(n.Frames(), 140);
  Run(141);
  EXPECT_EQ(n.Code(), 0);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 10) << "14 alone leaves the menu open";
  n.errorClose = true;
  n.SetNetNotice(14, 10);
  Run(12);
  EXPECT_EQ(n.Code(), 0);
  EXPECT_FALSE(n.errorClose);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0) << "with errorClose the notice closes the menu";
  Run(20);
  // Group 13 takes only 16, which closes the menu when it ends.
  CMMenuMng::RequestGroup(13);
  Run(20);
  ASSERT_EQ(CMMenuMng::GetCurrentGroup(), 13);
  EXPECT_EQ(n.SetNetNotice(10, 90), 16);
  EXPECT_EQ(n.Code(), 0);
  EXPECT_EQ(n.SetNetNotice(16, 0), 0);
  Run(2);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
}

TEST_F(AdhocPages, EntryPageByStateCancelAndStart) {
  OpenConnection();
  auto* entry = PageOf<CMConnectEntryPage>(31);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->displayMode, 0);
  EXPECT_FALSE(Visible(entry->Text(CMConnectEntryPage::kCaption)));
  EXPECT_EQ(Label(entry->Text(CMConnectEntryPage::kTitle)), "102.0");
  // Creating a group: the caption, the group name and the tall frame.
  CMAdhocLink::Host();
  Run(10);
  ASSERT_EQ(CMAdhoc::GetState(), adhoc::kMatching);
  EXPECT_EQ(entry->displayMode, 1);
  EXPECT_TRUE(Visible(entry->Text(CMConnectEntryPage::kCaption)));
  EXPECT_EQ(entry->panel->Mode(), 1);
  // START while matching: notice 14 for 240 frames and back to NON.
  Tap(kPadStart);
  EXPECT_EQ(GetNetNotices().Code(), 14);
  EXPECT_GE(GetNetNotices().Frames(), 237);
  Run(60);
  EXPECT_EQ(CMAdhoc::GetState(), adhoc::kNon);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 9);
  // Cancel in NON closes the menu once the notice has gone.
  GetNetNotices().SetNetNotice(0, -1);
  Tap(kPadCancel);
  Run(2);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
}

TEST_F(AdhocPages, ARemovedStickActsAsCancel) {
  OpenConnection();
  CMAdhocLink::Scan();
  Run(3);
  ASSERT_EQ(CMAdhoc::GetState(), adhoc::kScan);
  g_stick = false;
  Run(3);
  EXPECT_NE(CMAdhoc::GetState(), adhoc::kScan) << "the scan stops as on cancel";
  for (int i = 0; i < 600 && CMMenuMng::GetRequestedGroup() != 0; ++i) Frame();
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0) << "then NON closes the menu";
}

TEST_F(AdhocPages, ListPageChoosesAndTheTextPagesFollow) {
  OpenConnection();
  auto* list = PageOf<CMConnectListPage>(32);
  auto* guide = PageOf<CMConnectGuidePage>(33);
  auto* status = PageOf<CMConnectStatusPage>(34);
  ASSERT_TRUE(list && guide && status);
  EXPECT_EQ(list->mode, 0);
  EXPECT_EQ(Label(list->Line(0)), "111.0");
  EXPECT_EQ(Label(list->Line(1)), "111.1");
  EXPECT_EQ(guide->mode, 1);
  EXPECT_EQ(Label(guide->Line(7)), "103.7");
  EXPECT_EQ(Red(guide->Line(0)), 230);
  EXPECT_EQ(Red(guide->Line(4)), 230);
  EXPECT_EQ(Red(guide->Line(1)), 255);
  EXPECT_EQ(status->mode, 0);
  EXPECT_EQ(Label(status->Line(0)), "104.0");
  // DOWN twice wraps to line 0; DOWN once and confirm looks for groups.
  Tap(kPadDown);
  EXPECT_EQ(list->cursor, 1);
  Tap(kPadDown);
  EXPECT_EQ(list->cursor, 0);
  Tap(kPadDown);
  Tap(kPadConfirm);
  Run(2);
  EXPECT_EQ(CMAdhoc::GetState(), adhoc::kScan);
  EXPECT_EQ(list->mode, 255) << "no group found yet";
  EXPECT_EQ(guide->mode, 2);
  EXPECT_EQ(Label(guide->Line(0)), "103.8");
  EXPECT_EQ(status->mode, 21);
  EXPECT_EQ(Label(status->Line(1)), "108.1");
  // A group on the air: listed, and a confirm joins it.
  peer->NetInit();
  peer->CtlInit("QTUA52732");
  ASSERT_EQ(peer->Create("VMPEER01"), 0);
  for (int i = 0; i < 200 && list->mode != 1; ++i) Frame();
  ASSERT_EQ(list->mode, 1);
  EXPECT_EQ(Label(list->Line(0)), "112.2");
  EXPECT_EQ(status->mode, 255);
  Run(10);
  Tap(kPadConfirm);
  Run(5);
  EXPECT_GE(CMAdhoc::GetState(), adhoc::kMatchingConnect);
  EXPECT_EQ(list->mode, 255) << "no hello from the group's host yet";
}

// With a fixed channel, a group on another one is listed grey and can still
// be chosen: the session refuses it with notice 11 and the list stays.
TEST_F(AdhocPages, AGroupOnAnotherChannelIsGreyButChoosable) {
  stack->SetSystemChannel(6);
  peer->SetSystemChannel(1);
  OpenConnection();
  auto* list = PageOf<CMConnectListPage>(32);
  peer->NetInit();
  peer->CtlInit("QTUA52732");
  ASSERT_EQ(peer->Create("VMPEER01"), 0);
  Run(10);
  Tap(kPadDown);
  Tap(kPadConfirm);
  for (int i = 0; i < 200 && list->mode != 1; ++i) Frame();
  ASSERT_EQ(list->mode, 1);
  EXPECT_EQ(Red(list->Line(0)), 128);
  Run(10);
  Tap(kPadConfirm);
  Run(2);
  EXPECT_EQ(GetNetNotices().Code(), 11);
  EXPECT_EQ(CMAdhoc::GetState(), adhoc::kScan);
  EXPECT_EQ(list->mode, 1);
}

// The whole screen on the creating side, a peer console joining: page 32
// creates and accepts, pages 33 and 34 follow, and the link's first fresh
// record opens the set-up (group 10) or the exchange (group 12).
// The joining side: with the creator's hello the status page names the
// group and the player (mode 22); once this console asks, it says so at
// length (mode 23).
TEST_F(AdhocPages, TheJoiningSidesStatusWhileItAsks) {
  OpenConnection();
  AdhocEnv env;
  env.stack = peer, env.notices = &peerNotices, env.level = 12;
  adhoctest::SetPlayerName(env, "Hana");
  CMAdhocSession host(env, 1, 1, 2);
  const auto frame = [&](uint16_t held) {
    if (host.GetState() == adhoc::kNon) host.Host();
    host.Update();
    peerNotices.Tick();
    Frame(held);
  };
  auto* list = PageOf<CMConnectListPage>(32);
  auto* status = PageOf<CMConnectStatusPage>(34);
  for (int i = 0; i < 10; ++i) frame(0);
  frame(kPadDown), frame(0);
  frame(kPadConfirm), frame(0);  // look for groups
  int i = 0;
  for (; i < 600 && list->mode != 1; ++i) frame(0);
  ASSERT_EQ(list->mode, 1);
  for (i = 0; i < 10; ++i) frame(0);
  frame(kPadConfirm), frame(0);  // join the group found
  for (i = 0; i < 3000 && status->mode != 22; ++i) frame(0);
  ASSERT_EQ(status->mode, 22) << "state " << CMAdhoc::GetState();
  EXPECT_FALSE(CMAdhocLink::IsHost());
  const struct {
    int line;
    const char* text;
    int red;  // 250 orange, 255 white, -1 hidden
  } asking[] = {{0, "109.0", 250}, {1, "109.1", 250}, {2, "109.2", 255}, {3, "", -1}},
    waiting[] = {{0, "110.0", 250}, {1, "110.1", 250}, {2, "110.2", 250}, {3, "110.3", 255},
                 {4, "110.4", 255}, {5, "110.5", 255}, {6, "110.6", 255}};
  for (const auto& l : asking) {
    EXPECT_EQ(Visible(status->Line(l.line)), l.red >= 0) << "mode 22 line " << l.line;
    if (l.red < 0) continue;
    EXPECT_EQ(Label(status->Line(l.line)), l.text);
    EXPECT_EQ(Red(status->Line(l.line)), l.red) << "mode 22 line " << l.line;
  }
  for (i = 0; i < 20; ++i) frame(0);
  frame(kPadConfirm), frame(0);  // ask to join
  for (i = 0; i < 600 && status->mode != 23; ++i) frame(0);
  ASSERT_EQ(status->mode, 23) << "state " << CMAdhoc::GetState();
  EXPECT_EQ(CMAdhoc::GetState(), adhoc::kMatchingReq);
  for (const auto& l : waiting) {
    EXPECT_TRUE(Visible(status->Line(l.line))) << "mode 23 line " << l.line;
    EXPECT_EQ(Label(status->Line(l.line)), l.text);
    EXPECT_EQ(Red(status->Line(l.line)), l.red) << "mode 23 line " << l.line;
  }
}

// While a system dialog is up the list takes no input and the text pages
// keep what they show; once it has gone they follow again.
TEST_F(AdhocPages, ASystemDialogHoldsTheConnectionPages) {
  OpenConnection();
  auto* list = PageOf<CMConnectListPage>(32);
  auto* guide = PageOf<CMConnectGuidePage>(33);
  auto* status = PageOf<CMConnectStatusPage>(34);
  stack->SetDialogStatus(2);
  CMAdhocLink::PollDialog();
  ASSERT_TRUE(CMAdhoc::IsDialogUp());
  Tap(kPadDown);
  EXPECT_EQ(list->cursor, 0) << "no input under the dialog";
  CMAdhocLink::Scan();
  Run(3);
  ASSERT_EQ(CMAdhoc::GetState(), adhoc::kScan);
  EXPECT_EQ(guide->mode, 1);
  EXPECT_EQ(status->mode, 0);
  stack->SetDialogStatus(4);
  CMAdhocLink::PollDialog();
  ASSERT_FALSE(CMAdhoc::IsDialogUp());
  Run(2);
  EXPECT_EQ(guide->mode, 2);
  EXPECT_EQ(status->mode, 21);
  Tap(kPadCancel);
  Run(2);
  EXPECT_NE(CMAdhoc::GetState(), adhoc::kScan) << "cancel stops the scan again";
}

class AdhocPagesPair : public AdhocPages, public ::testing::WithParamInterface<bool> {};

TEST_P(AdhocPagesPair, CreateAcceptAndOpenTheNextGroup) {
  const bool exchange = GetParam();
  OpenConnection(exchange);
  CreateVersusProfile();
  AdhocEnv env;
  env.stack = peer, env.notices = &peerNotices, env.exchange = exchange;
  auto session = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
  AdhocLinkEnv e;
  CMAdhocSession* ps = session.get();
  e.session = [ps] { return ps; };
  AdhocLink link(e);
  link.Start();
  const auto frame = [&](uint16_t held) {
    adhoctest::DrivePairing(*ps, false);
    link.Update();
    peerNotices.Tick();
    Frame(held);
  };
  auto* list = PageOf<CMConnectListPage>(32);
  auto* status = PageOf<CMConnectStatusPage>(34);
  for (int i = 0; i < 10; ++i) frame(0);
  frame(kPadConfirm);  // line 0: create a group
  frame(0);
  int i = 0;
  for (; i < 600 && CMAdhoc::GetState() != adhoc::kMatching; ++i) frame(0);
  ASSERT_EQ(CMAdhoc::GetState(), adhoc::kMatching);
  EXPECT_EQ(status->mode, 11) << "waiting for a player";
  EXPECT_EQ(list->mode, 255);
  for (i = 0; i < 3000 && CMAdhoc::GetState() != adhoc::kMatchingAccept; ++i) frame(0);
  ASSERT_EQ(CMAdhoc::GetState(), adhoc::kMatchingAccept);
  for (i = 0; i < 20; ++i) frame(0);
  EXPECT_EQ(status->mode, 12) << "a player asks";
  EXPECT_EQ(list->mode, 2);
  frame(kPadConfirm);  // yes
  const int32_t next = exchange ? 12 : 10;
  for (i = 0; i < 3000 && CMMenuMng::GetRequestedGroup() != next; ++i) frame(0);
  EXPECT_TRUE(CMAdhocLink::IsConnected());
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), next);
  EXPECT_EQ(status->mode, 1);
  link.Stop();
  session.reset();
  FreeVersusProfile();
}

INSTANTIATE_TEST_SUITE_P(VersusAndExchange, AdhocPagesPair, ::testing::Bool());

TEST_F(AdhocPages, TheExchangeTakesTheGroupsTwelveHigher) {
  OpenConnection(true);
  EXPECT_EQ(Label(PageOf<CMConnectEntryPage>(31)->Text(CMConnectEntryPage::kTitle)), "114.0");
  EXPECT_EQ(Label(PageOf<CMConnectListPage>(32)->Line(0)), "123.0");
  EXPECT_EQ(Label(PageOf<CMConnectGuidePage>(33)->Line(0)), "115.0");
  EXPECT_EQ(Label(PageOf<CMConnectStatusPage>(34)->Line(0)), "116.0");
}

}  // namespace
