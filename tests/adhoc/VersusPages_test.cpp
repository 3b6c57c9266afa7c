// The versus set-up screen over the menu's test world (every message reads
// "g.i") and the technique fixture's player. The ring and the panels run
// over a session that stands still; the shared steps run against a second
// console's link on the fake air, which plays the other player.
#include <memory>
#include <string>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMConnectPages.h"
#include "adhoc/CMVersusPages.h"
#include "adhoc/NetNotice.h"
#include "adhoc/VersusValues.h"
#include "core/CMPadMng.h"
#include "iface/CMSprite2D.h"
#include "flow/CMMenuLinks.h"
#include "menu/CMHudImp.h"
#include "rules/CMVersusRecords.h"
#include "tests/menu/TechniqueFixture.h"

namespace {

using namespace menutest;

class VersusPages : public TechniqueTest {
 protected:
  void SetUp() override {
    TechniqueTest::SetUp();
    adhoc::ResetGroupCounterForTest();
    RegisterAdhocPages();
    GetNetNotices().Reset();
    GetNetNotices().currentGroup = CMMenuMng::GetCurrentGroup;
    stack = air.AddStack();
  }
  void TearDown() override {
    CMMenuMng::Close();
    peerLink.reset();
    peerSession.reset();
    CMAdhoc::Destroy();
    CMAdhocLink::Stop();
    CMAdhocLink::SetEnv(CMAdhocLink::DefaultEnv());
    FreeVersusProfile();
    hud::GetState().playerStatus = nullptr;
    GetNetNotices() = NetNotices{};
    CMMenuMng::ClearFlags(0xFF);
    TechniqueTest::TearDown();
  }

  // A session the link does not run: the pages see one, the link is the
  // creator's with nothing exchanged.
  void StandingSession() {
    AdhocEnv env;
    env.stack = stack, env.notices = &GetNetNotices();
    CMAdhoc::SetEnv(env);
    CMAdhoc::Create(1, 1, 2);
    AdhocLinkEnv e = CMAdhocLink::DefaultEnv();
    e.session = [] { return static_cast<CMAdhocSession*>(nullptr); };
    e.pump = nullptr;
    CMAdhocLink::SetEnv(e);
    CreateVersusProfile();
  }
  void OpenGroup10() {
    CMMenuMng::SetFlags(kMenuFlagVersusSetup);
    CMMenuMng::RequestGroup(10);
    Frames(12);
  }

  // The other console: its own session, link and versus values over its own
  // profile, its pad a word the test sets.
  void LinkWithPeer(bool programHosts) {
    programHost = programHosts;
    hostadhoc::Stack* st = stack;
    AdhocLinkEnv e = CMAdhocLink::DefaultEnv();
    e.createSession = [st, programHosts] {
      AdhocEnv env;
      env.stack = st, env.notices = &GetNetNotices();
      const char* name = programHosts ? "Hana" : "Gil";
      for (int i = 0; name[i]; ++i) env.playerName[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(name[i]);
      CMAdhoc::SetEnv(env);
      CMAdhoc::Create(1, 1, 2);
    };
    e.destroySession = CMAdhoc::Destroy;
    e.pump = nullptr;
    CMAdhocLink::SetEnv(e);
    CMAdhocLink::Start();
    AdhocEnv env;
    env.stack = air.AddStack(), env.notices = &peerNotices;
    const char* name = programHosts ? "Gil" : "Hana";
    for (int i = 0; name[i]; ++i) env.playerName[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(name[i]);
    peerSession = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
    AdhocLinkEnv pe;
    CMAdhocSession* ps = peerSession.get();
    pe.session = [ps] { return ps; };
    pe.localPad = [this] { return adhoc::LinkMessage{0, peerPad, 0, 0}; };
    versus::Env ve;
    ve.profile = [this] { return peerProfile; };
    ve.isHost = [this] { return !programHost; };
    ve.testFlags = [this](uint32_t b) { return (peerFlags & b) != 0; };
    ve.mode = [this] { return peerMode; };
    ve.choice = [this] { return peerChoice; };
    auto values = std::make_shared<versus::Values>(ve);
    pe.postValue = [values](int32_t n) { return values->Post(n); };
    pe.applyPair = [values](int32_t n, uint32_t own, uint32_t other) { values->Apply(n, own, other); };
    peerLink = std::make_unique<AdhocLink>(pe);
    peerLink->Start();
    for (int i = 0; i < 6000 && !(CMAdhocLink::IsConnected() && peerLink->IsConnected() && CMAdhocLink::IsFresh()); ++i)
      Frame();
    ASSERT_TRUE(CMAdhocLink::IsConnected());
    ASSERT_TRUE(peerLink->IsConnected());
    ASSERT_EQ(CMAdhocLink::IsHost(), programHosts);
  }
  // A game frame on both consoles: the air, both links, the pad, the menu.
  void Frame(uint16_t held = 0) {
    using namespace adhoc;
    for (int k = 0; k < 2; ++k) {
      CMAdhocSession* s = k == 0 ? CMAdhoc::Get() : peerSession.get();
      if (!s) continue;
      const bool host = (k == 0) == programHost;
      const int st = s->GetState();
      if (host) {
        if (st == kNon) s->Host();
        if (st == kMatchingAccept && s->GetTransportState() == 4) s->AnswerMatch(true);
      } else {
        if (st == kNon) s->Scan(false);
        if (st == kScan && s->GetScanCount() > 0) s->Join(0);
        if (st == kMatching && s->GetTransportState() == 3 && s->CandidateAt(0).status == 2) s->RequestMatch(0);
      }
    }
    air.Run(1, 16667);
    CMAdhocLink::Update();
    if (peerLink) peerLink->Update();
    peerNotices.Tick();
    Pad(held);
    CMMenuMng::Update();
  }
  void Run(int n, uint16_t held = 0) {
    for (int i = 0; i < n; ++i) Frame(held);
  }
  void Tap(uint16_t b) {
    Frame(b);
    Frame();
  }
  // The other console confirms its start page.
  void PeerStarts() {
    peerLink->ResetRecords();
    peerLink->StartExchange();
    peerMode = versus::kModeField;
  }
  // The creator's buttons of the shared steps, from whichever console holds
  // them.
  void Creator(uint16_t held) {
    if (programHost) {
      Frame(held);
    } else {
      peerPad = held;
      Frame();
    }
  }
  void CreatorTap(uint16_t b) {
    Creator(b);
    Creator(0);
  }
  static bool Drawn(const CMSprite2D* s) { return s && (s->flags & kSpriteVisible); }
  template <typename P>
  static P* Page(int32_t id) {
    return static_cast<P*>(CMMenuPage::Find(id));
  }
  // A chain of `steps` steps in the table, -1 when none.
  static int32_t ChainOfLength(int32_t steps) {
    for (int32_t g = 0; g < 50; ++g)
      if (GetChainLength(GetChainCategory(g), GetChainIndexInCategory(g)) == steps) return g;
    return -1;
  }

  hostadhoc::FakeAir air;
  hostadhoc::Stack* stack = nullptr;
  NetNotices peerNotices;
  std::unique_ptr<CMAdhocSession> peerSession;
  std::unique_ptr<AdhocLink> peerLink;
  uint8_t peerProfile[64] = {};
  uint32_t peerFlags = 0;
  int32_t peerMode = versus::kModeElements;
  versus::Choice peerChoice;
  uint16_t peerPad = 0;
  bool programHost = true;
};

TEST_F(VersusPages, TheRingOfThreePanels) {
  StandingSession();
  OpenGroup10();
  ASSERT_EQ(CMMenuMng::GetCurrentGroup(), 10);
  EXPECT_EQ(Focus(), 22);
  EXPECT_EQ(Mode(), 22);
  Sounds();
  const struct {
    uint16_t key;
    int32_t focus, mode;
  } steps[] = {
      {kPadLeft, 26, 25}, {kPadRight, 22, 22}, {kPadRight, 24, 24}, {kPadRight, 26, 25}, {kPadLeft, 24, 24},
      {kPadLeft, 22, 22}, {kPadLeft, 26, 25},
  };
  for (const auto& s : steps) {
    Press(s.key);
    Frames(8);
    EXPECT_EQ(Focus(), s.focus) << s.key;
    EXPECT_EQ(Mode(), s.mode) << s.key;
    EXPECT_EQ(Sounds(), std::vector<int32_t>{375});
  }
  // While a notice shows the start page takes nothing.
  GetNetNotices().SetNetNotice(2, -1);
  for (uint16_t key : {kPadLeft, kPadRight, kPadConfirm}) {
    Press(key);
    Frames(3);
    EXPECT_EQ(Focus(), 26);
    EXPECT_EQ(Mode(), 25);
  }
  GetNetNotices().SetNetNotice(0, -1);
  // Confirm starts the shared steps on fresh records.
  CMAdhocLink::Get().AllocRecords();
  CMAdhocLink::StartExchange();
  ASSERT_EQ(CMAdhocLink::Get().NextExec(), 1);
  Sounds();
  Press(kPadConfirm);
  EXPECT_EQ(Mode(), 26);
  EXPECT_EQ(Focus(), 27);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{369});
  Frames(10);
  EXPECT_EQ(CMAdhocLink::Get().NextExec(), 1) << "reset, then started again by the field page";
  EXPECT_EQ(Page<CMVersusFieldPage>(27)->startPending, 0);
}

TEST_F(VersusPages, TheChainPanelOpensTheTechniqueGroupAndComesBack) {
  StandingSession();
  OpenGroup10();
  Press(kPadRight);
  Frames(8);
  ASSERT_EQ(Focus(), 24);
  Press(kPadConfirm);
  EXPECT_TRUE(CMMenuMng::TestFlags(kMenuFlagReturnToGroup10));
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 11);
  Frames(20);
  ASSERT_EQ(CMMenuMng::GetCurrentGroup(), 11);
  CMMenuMng::RequestGroup(0);
  Frames(20);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 10);
  EXPECT_EQ(Focus(), 24);
  EXPECT_EQ(Mode(), 24);
  EXPECT_FALSE(CMMenuMng::TestFlags(kMenuFlagReturnToGroup10));
}

TEST_F(VersusPages, TheElementList) {
  ASSERT_TRUE(status->ChangeElement(4, true));
  StandingSession();
  OpenGroup10();
  auto* page = Page<CMVersusElementPage>(22);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Label(page->Label(1)), "96.4") << "element 4 is the fourth entry";
  Sounds();
  Press(kPadConfirm);
  EXPECT_EQ(Mode(), 23);
  EXPECT_EQ(page->panel->Lines(), 5);
  EXPECT_EQ(page->panel->Cursor(), 3) << "the list opens on the current element";
  // Ring keys do nothing while the list is open.
  Press(kPadLeft);
  Press(kPadRight);
  EXPECT_EQ(Focus(), 22);
  EXPECT_EQ(Mode(), 23);
  // The active element again: the list closes and nothing changes.
  Press(kPadConfirm);
  EXPECT_EQ(Mode(), 22);
  EXPECT_EQ(status->GetElement(), 4);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{369, 369}));
  Press(kPadConfirm);
  for (int i = 0; i < 3; ++i) Press(kPadUp);
  EXPECT_EQ(page->panel->Cursor(), 0);
  Press(kPadUp);
  EXPECT_EQ(page->panel->Cursor(), 4) << "up from the first wraps to the fifth";
  Press(kPadConfirm);
  EXPECT_EQ(status->GetElement(), 2);
  EXPECT_EQ(Label(page->Label(1)), "96.5");
  EXPECT_FALSE(Visible(page->Label(2)));
  Press(kPadConfirm);
  Press(kPadCancel);
  EXPECT_EQ(Mode(), 22);
  EXPECT_EQ(status->GetElement(), 2);
}

TEST_F(VersusPages, ChainStepsByWhatThePlayerOwns) {
  const int32_t four = ChainOfLength(4);
  ASSERT_GE(four, 0);
  LearnFilled(four);
  status->SetChainSlot(0, four);
  StandingSession();
  OpenGroup10();
  auto* page = Page<CMVersusChainPage>(24);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Label(page->Name()), "22." + std::to_string(four));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Drawn(page->panel->Outline(i)), i < 4) << i;
    EXPECT_EQ(Drawn(page->panel->Fill(i)), i < 4) << i;
    if (i < 4) {
      EXPECT_EQ(page->panel->Mark(i), 0) << i;
      EXPECT_FLOAT_EQ(page->panel->Fill(i)->g, 1.9f);
    }
  }
}

TEST_F(VersusPages, AnEmptyStepRedWhenEveryCopyIsUsedGreenWithOneMore) {
  // Two chains sharing a technique: the first holds it, the second waits.
  int32_t a = -1, b = -1, step = -1, id = 0;
  for (int32_t x = 0; x < 50 && b < 0; ++x)
    for (int32_t y = 0; y < 50 && b < 0; ++y) {
      if (x == y) continue;
      const uint8_t* cx = GetChainByIndex(x);
      const uint8_t* cy = GetChainByIndex(y);
      if (!cx || !cy || GetChainCategory(y) == 11 || GetChainCategory(x) == 11) continue;
      for (int32_t k = 0; k < 10 && cy[k] && b < 0; ++k)
        if (cy[k] < 255 && cx[0] == cy[k]) a = x, b = y, step = k, id = cy[k];
    }
  ASSERT_GE(b, 0);
  LearnFilled(a);
  Learn(b);
  status->SetChainSlot(0, b);
  ASSERT_EQ(status->GetTechniqueCount(id), 1);
  StandingSession();
  OpenGroup10();
  auto* page = Page<CMVersusChainPage>(24);
  EXPECT_EQ(page->panel->Mark(step), 2);
  EXPECT_FLOAT_EQ(page->panel->Fill(step)->r, 1.0f);
  EXPECT_FLOAT_EQ(page->panel->Fill(step)->g, 0.0f);
  CMMenuMng::RequestGroup(0);
  Frames(12);
  Give(id);
  OpenGroup10();
  page = Page<CMVersusChainPage>(24);
  EXPECT_EQ(page->panel->Mark(step), 1);
  EXPECT_FLOAT_EQ(page->panel->Fill(step)->g, 1.0f);
  EXPECT_FLOAT_EQ(page->panel->Fill(step)->r, 0.0f);
}

}  // namespace
