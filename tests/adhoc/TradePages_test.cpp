// The exchange screen over the menu's test world (every message reads "g.i")
// and the technique tables, with the program's link holding a session that
// waits for a player, so the screen sees a link without a peer.
#include <algorithm>
#include <memory>
#include <string>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMConnectPages.h"
#include "adhoc/CMTradePages.h"
#include "adhoc/NetNotice.h"
#include "adhoc/TradeExchange.h"
#include "flow/CMMenuLinks.h"
#include "rules/CMVersusRecords.h"
#include "tests/adhoc/PageWorld.h"
#include "tests/adhoc/PairingDrive.h"
#include "tests/adhoc/StandingSession.h"
#include "tests/menu/TechniqueFixture.h"

namespace {

using namespace menutest;

using adhoctest::g_stick;
using adhoctest::PageOf;

// Drives the exchange pages with pad taps and checks offers, sounds, trade step, mode and focus.
// SetUp starts the program's link as a host with no peer and gives the techniques that the tests
// offer. A test then calls OpenExchange, and ToList to reach a technique in the list; ConnectPeer
// comes before OpenExchange where a test needs a connected link. Sounds are drained after each
// setup move, so an expectation sees only the sounds of the taps that follow.
class TradePages : public adhoctest::PageFrames<TechniqueTest> {
 protected:
  void SetUp() override {
    PageFrames::SetUp();
    adhoctest::OpenPageWorld();
    stack = air.AddStack();
    // The env must be in place before Start, because starting the link is what makes the session,
    // on the stack captured here. Host then acts on that session.
    CMAdhocLink::SetEnv(adhoctest::SessionMadeOnStart(stack, [] { return true; }));
    CMAdhocLink::Start();
    CMAdhocLink::Host();
    for (int i = 0; i < 5; ++i) Frame();
    // Two elements' worth of techniques: ids of element 0 and one of another.
    for (int32_t id = 1; id <= 155; ++id) {
      const int32_t el = GetTechniqueElement(id);
      if (el == 0 && mine.size() < 4) mine.push_back(id);
      // The first id outside element 0. SetUp gives no copies of it, so a test decides how many
      // there are.
      if (el != 0 && lone == 0) lone = id, loneElement = el;
    }
    for (int32_t id : mine) Give(id, 3);
  }
  void TearDown() override {
    CMMenuMng::Close();
    // The peer's link goes before its session, since the link's env holds a raw pointer to that
    // session.
    peerLink.reset();
    peerSession.reset();
    adhoctest::ClosePageWorld();
    FreeTradeOffers();
    PageFrames::TearDown();
  }
  // The second console, once connected, joins and asks; the program's
  // session agrees.
  void PeerFrame() override {
    // Nothing happens until ConnectPeer has made the link. It makes the session first, so this one
    // check covers both.
    if (!peerLink) return;
    adhoctest::DrivePairing(*peerSession, false);
    // The program's session hosts, and no connection page is open to answer the request, so the
    // fixture says yes in its place.
    if (CMAdhocSession* own = CMAdhoc::Get())
      if (own->GetState() == adhoc::kMatchingAccept && own->GetTransportState() == 4) own->AnswerMatch(true);
    peerLink->Update();
    peerNotices.Tick();
  }
  void OpenExchange() {
    CMMenuMng::SetFlags(kMenuFlagExchange);
    CMMenuMng::RequestGroup(12);
    Run(14);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(CMMenuMng::GetCurrentGroup(), 12);
    ASSERT_EQ(Mode(), 31);
    ASSERT_EQ(Focus(), 36);
    Sounds();
  }
  // From page 36's empty row to page 35, then the cursor onto `id`.
  void ToList(int32_t id) {
    // The cursor must be on an empty row here, because confirming a filled one withdraws that
    // offer. When page 35 already has the focus, neither tap is sent.
    if (Focus() == 36) Tap(kPadConfirm);
    if (Focus() != 35) Tap(kPadConfirm);
    ASSERT_EQ(Focus(), 35);
    Run(10);  // faded in
    auto* list = PageOf<CMTradeListPage>(35);
    int32_t at = -1;
    for (int32_t i = 0; i < list->count; ++i)
      if (list->entries[i].id == id) at = i;
    ASSERT_GE(at, 0);
    // Taps one row at a time toward the entry. The limit of 40 ends the loop if the cursor never
    // arrives, and the next check then fails.
    for (int i = 0; i < 40 && list->cursor != at; ++i) Tap(list->cursor > at ? kPadUp : kPadDown);
    ASSERT_TRUE(list->Current() && list->Current()->id == id);
    Sounds();
  }
  int32_t Offer(int slot) { return GetTradeOffer(0, slot); }
  TradeExchange& Ex() { return GetTradeExchange(); }

  // A second console that joins, so the link carries records.
  void ConnectPeer() {
    AdhocEnv env;
    // The peer gets its own notices, so that what it reports does not mix with the program's
    // notices, which the tests read.
    env.stack = air.AddStack(), env.notices = &peerNotices, env.exchange = true;
    peerSession = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
    AdhocLinkEnv e;
    CMAdhocSession* ps = peerSession.get();
    e.session = [ps] { return ps; };
    peerLink = std::make_unique<AdhocLink>(e);
    peerLink->Start();
    // Each frame is 16667 us of air time, so the limit allows about 67 seconds for pairing.
    for (int i = 0; i < 4000 && !CMAdhocLink::IsConnected(); ++i) Frame();
    ASSERT_TRUE(CMAdhocLink::IsConnected());
  }

  std::unique_ptr<CMAdhocSession> peerSession;
  std::unique_ptr<AdhocLink> peerLink;
  std::vector<int32_t> mine;
  int32_t lone = 0, loneElement = 0;
};

TEST_F(TradePages, OfferRules) {
  // With 2 copies the first offer is taken. The second is refused, as only 1 unoffered copy is
  // left in the element.
  Give(lone, 2);
  OpenExchange();
  ToList(lone);
  Tap(kPadConfirm);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{369}) << "two copies of the only one of its element: one offer";
  EXPECT_EQ(Offer(0), lone);
  Tap(kPadConfirm);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{372});
  EXPECT_EQ(Ex().GetTradeStep(), 3) << "the element would keep under two";
  EXPECT_EQ(Offer(1), 0);
  // Two more, then a fourth is refused.
  ToList(mine[0]);
  Tap(kPadConfirm);
  Tap(kPadConfirm);
  EXPECT_EQ(Offer(2), mine[0]);
  // The slots now hold lone, mine[0], mine[0]. A third copy of mine[0] is still owned, so it is
  // the full slots that refuse this one.
  Tap(kPadConfirm);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{369, 369, 372}));
  EXPECT_EQ(Offer(2), mine[0]);
}

TEST_F(TradePages, AllCopiesInChainsGiveStepTwo) {
  LearnFilled(0);
  const uint8_t* steps = GetChainByIndex(0);
  const int32_t id = steps[0];
  for (int32_t k = 0; k < 10 && steps[k]; ++k) ASSERT_GT(techmenu::InChains(steps[k]), 0);
  // Only the chained copies are owned.
  status->GetPossessions()->SubTechnique(id, status->GetTechniqueCount(id) - techmenu::InChains(id));
  OpenExchange();
  ToList(id);
  Tap(kPadConfirm);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{372});
  EXPECT_EQ(Ex().GetTradeStep(), 2);
  EXPECT_EQ(Offer(0), 0);
}

TEST_F(TradePages, RemovingTheMiddleOfferCompacts) {
  OpenExchange();
  // The offers are added directly, past page 35, so page 36 is sent a request and given a frame
  // before any input.
  for (int k = 0; k < 3; ++k) AddTradeOffer(0, mine[static_cast<size_t>(k)]);
  CMMenuMng::PostRequest(36);
  Frame();
  Tap(kPadDown);
  ASSERT_EQ(PageOf<CMTradeOfferPage>(36)->cursor, 1);
  Sounds();
  Tap(kPadConfirm);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{369});
  EXPECT_EQ(Offer(0), mine[0]);
  // The third offer moves up: slots m0, m1, m2 become m0, m2, 0, and the cursor goes back to row
  // 0.
  EXPECT_EQ(Offer(1), mine[2]);
  EXPECT_EQ(Offer(2), 0);
  EXPECT_EQ(PageOf<CMTradeOfferPage>(36)->cursor, 0);
  EXPECT_EQ(PageOf<CMTradeOfferPage>(36)->count, 2);
}

// DOWN past row 2 of page 36: page 38 while choosing, page 37 when ready,
// and back at once when the other console offers nothing.
TEST_F(TradePages, DownFromTheOwnOffers) {
  OpenExchange();
  for (int i = 0; i < 3; ++i) Tap(kPadDown);
  EXPECT_EQ(Focus(), 38);
  Tap(kPadUp);
  EXPECT_EQ(Focus(), 36);
  CMMenuMng::SetMode(32);
  // The cursor is still on the last row after the return from page 38, so a single DOWN leaves the
  // page, as the last check confirms.
  Tap(kPadDown);
  EXPECT_EQ(Focus(), 36) << "page 37 gives the focus back without peer offers";
  // Byte 5 is the peer's first offer. Writing it directly stands in for a peer, and page 37 then
  // keeps the focus.
  GetTradeOffers()[5] = static_cast<uint8_t>(mine[1]);
  CMMenuMng::PostRequest(37);
  Tap(kPadDown);
  EXPECT_EQ(Focus(), 37);
}

TEST_F(TradePages, TheChoicesOfPageThirtyEight) {
  OpenExchange();
  for (int i = 0; i < 3; ++i) Tap(kPadDown);
  ASSERT_EQ(Focus(), 38);
  Sounds();
  Tap(kPadConfirm);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{372}) << "no offer";
  EXPECT_EQ(Mode(), 31);
  Tap(kPadDown);
  Sounds();
  Tap(kPadConfirm);  // quit
  EXPECT_EQ(Sounds(), std::vector<int32_t>{369});
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
  // This quit is made with no peer connected, and the menu is left without notice 14.
  EXPECT_NE(GetNetNotices().Code(), 14) << "no quit notice";
  EXPECT_FALSE(GetNetNotices().closeFlag);
}

// START quits from the pages that take it, also from page 39 in mode 34
// while it fades out.
class TradePagesStart : public TradePages, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(TradePagesStart, QuitsWithNoticeFourteen) {
  const auto [mode, focus] = GetParam();
  // A peer is connected first, unlike in the quit choice test above, which expects no notice.
  ConnectPeer();
  OpenExchange();
  CMMenuMng::SetMode(mode);
  CMMenuMng::SetFocus(focus);
  Run(10);
  Sounds();
  Tap(kPadStart);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{370});
  EXPECT_EQ(GetNetNotices().Code(), 14);
  EXPECT_TRUE(GetNetNotices().closeFlag);
  EXPECT_FALSE(CMMenuMng::TestFlags(kMenuFlagExchange));
}

INSTANTIATE_TEST_SUITE_P(Pages, TradePagesStart,
                         ::testing::Values(std::pair{31, 36}, std::pair{31, 38}, std::pair{34, 39}, std::pair{31, 35}));

// Step 5 waits for step 4 to run out and the window to be gone.
TEST_F(TradePages, TheTransferStepWaitsForTheWaitingOne) {
  ConnectPeer();
  OpenExchange();
  CMMenuMng::SetMode(34);
  CMMenuMng::SetFocus(39);
  Run(20);
  EXPECT_EQ(Ex().GetTradeStep(), 4);
  auto* message = PageOf<CMTradeMessagePage>(40);
  EXPECT_EQ(message->shown, 1);
  CMMenuMng::SetMode(35);
  int step5 = -1, hidden = -1;
  for (int f = 0; f < 60 && step5 < 0; ++f) {
    Frame();
    // Looked at before the step, so both may fall in the same frame. If step 5 were requested
    // while the window still showed, the loop would end with hidden at -1 and the assert below
    // would fail.
    if (hidden < 0 && message->FullyHidden()) hidden = f;
    if (Ex().RequestedStep() == 5) step5 = f;
  }
  ASSERT_GE(hidden, 0);
  // If step 5 is not requested within 60 frames, step5 stays -1 and this fails too.
  EXPECT_GE(step5, hidden);
  Run(20);
  // The loop saw only the request; the step itself is checked after 20 more frames.
  EXPECT_EQ(Ex().GetTradeStep(), 5);
  EXPECT_EQ(message->targetX, 144);
  EXPECT_EQ(message->targetY, 72);
  // Message 8 of group 128, in the test world's "g.i" form.
  EXPECT_EQ(Label(message->Line(3)), "128.8");
}

TEST_F(TradePages, TheWindowSlidesUnderANotice) {
  OpenExchange();
  auto* message = PageOf<CMTradeMessagePage>(40);
  GetNetNotices().SetNetNotice(14, 240);
  Frame();
  EXPECT_EQ(message->slide, 10);
  Frame();
  EXPECT_EQ(message->slide, 80);
  // Clearing the notice does not send the window back on the next frame: the slide stays at 80.
  GetNetNotices().SetNetNotice(0, -1);
  Frame();
  EXPECT_EQ(message->slide, 80);
}

TEST_F(TradePages, AStickTakenOutWhileChoosingFails) {
  OpenExchange();
  // The menu's stick link reads this flag, so one frame is enough to go from mode 31 to 42.
  // OpenPageWorld sets it again for the next test.
  g_stick = false;
  Frame();
  EXPECT_EQ(Mode(), 42);
  EXPECT_EQ(Ex().GetTradeStep(), 1);
  EXPECT_GE(Ex().GetTradeTimer(), 178);
}

}  // namespace
