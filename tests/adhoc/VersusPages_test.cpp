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
#include "flow/CMMenuLinks.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "rules/CMVersusRecords.h"
#include "tests/adhoc/PairingDrive.h"
#include "tests/adhoc/RunUntil.h"
#include "tests/adhoc/StandingSession.h"
#include "tests/menu/TechniqueFixture.h"

namespace {

using namespace menutest;

// Presses pad buttons, advances the menu a frame at a time, and checks focus, mode, labels,
// sprites, sounds and the versus profile bytes. The fixture can hold a session with no traffic for
// single panels, or build a second console whose link runs beside this one. That second console
// has no menu, so tests set its mode, pad and profile through fixture fields which its callbacks
// read live. A derived fixture writes the creator's buttons straight into pad slot 2, and another
// runs the linked tests once as creator and once as joiner. Frame() moves both consoles together
// and must be used once they are linked.
class VersusPages : public TechniqueTest {
 protected:
  // The menu, group counter and notices are shared by all tests in the process, so they are put
  // back to a known state before the stack joins the air.
  void SetUp() override {
    TechniqueTest::SetUp();
    adhoc::ResetGroupCounterForTest();
    RegisterAdhocPages();
    GetNetNotices().Reset();
    GetNetNotices().currentGroup = CMMenuMng::GetCurrentGroup;
    stack = air.AddStack();
  }
  // The menu closes first, while the session and link its pages look at still exist. The peer's
  // link goes before its session because the link's session callback returns a raw pointer to it.
  // The notices are replaced whole, which also drops the group callback installed in SetUp.
  void TearDown() override {
    CMMenuMng::Close();
    peerLink.reset();
    peerSession.reset();
    adhoctest::DropSessionAndLink();
    FreeVersusProfile();
    hud::GetState().playerStatus = nullptr;
    GetNetNotices() = NetNotices{};
    CMMenuMng::ClearFlags(0xFF);
    TechniqueTest::TearDown();
  }

  // A session the link does not run: the pages see one, the link is the
  // creator's with nothing exchanged.
  void StandingSession() {
    adhoctest::HoldStandingSession(stack);
    CreateVersusProfile();
  }
  // The set-up flag is raised before the group is requested, so it is already visible while the
  // group opens. The twelve frames let the opening finish.
  void OpenGroup10() {
    CMMenuMng::SetFlags(kMenuFlagVersusSetup);
    CMMenuMng::RequestGroup(10);
    Frames(12);
  }

  // The other console: its own session, link and versus values over its own
  // profile, its pad a word the test sets.
  void LinkWithPeer(bool programHosts) {
    // Set before any frame runs, since Frame() uses it to choose which console takes the host's
    // part in pairing, and the peer's isHost callback returns its opposite.
    programHost = programHosts;
    CMAdhocLink::SetEnv(adhoctest::SessionMadeOnStart(stack, nullptr, programHosts ? "Hana" : "Gil"));
    CMAdhocLink::Start();
    AdhocEnv env;
    env.stack = air.AddStack(), env.notices = &peerNotices;
    adhoctest::SetPlayerName(env, programHosts ? "Gil" : "Hana");
    peerSession = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
    AdhocLinkEnv pe;
    // The link's callback captures this raw pointer, so peerSession must outlive peerLink.
    CMAdhocSession* ps = peerSession.get();
    pe.session = [ps] { return ps; };
    // The pad message is built anew from peerPad at each call, so whatever a test stores there
    // stays held until it stores something else.
    pe.localPad = [this] { return adhoc::LinkMessage{0, peerPad, 0, 0}; };
    versus::Env ve;
    ve.profile = [this] { return peerProfile; };
    ve.isHost = [this] { return !programHost; };
    ve.testFlags = [this](uint32_t b) { return (peerFlags & b) != 0; };
    ve.mode = [this] { return peerMode; };
    ve.choice = [this] { return peerChoice; };
    // Posting and applying must work on one Values object. The two callbacks share its ownership,
    // which keeps it alive as long as the link's environment holds them.
    auto values = std::make_shared<versus::Values>(ve);
    pe.postValue = [values](int32_t n) { return values->Post(n); };
    pe.applyPair = [values](int32_t n, uint32_t own, uint32_t other) { values->Apply(n, own, other); };
    peerLink = std::make_unique<AdhocLink>(pe);
    peerLink->Start();
    // Pairing takes a varying number of frames, so this polls with a bound: 6000 frames is about
    // 100 seconds at sixty a second. Both ends must report a connection, because one can learn of
    // it before the other, and the asserts below tell which end failed.
    for (int i = 0; i < 6000 && !(CMAdhocLink::IsConnected() && peerLink->IsConnected() && CMAdhocLink::IsFresh()); ++i)
      Frame();
    ASSERT_TRUE(CMAdhocLink::IsConnected());
    ASSERT_TRUE(peerLink->IsConnected());
    ASSERT_EQ(CMAdhocLink::IsHost(), programHosts);
  }
  // A game frame on both consoles: the air, both links, the pad, the menu.
  void Frame(uint16_t held = 0) {
    // Pairing input goes in before the air runs, both links update after it, and the menu comes
    // last. The pages therefore see the pairs that were carried out in this same frame.
    if (CMAdhocSession* own = CMAdhoc::Get()) adhoctest::DrivePairing(*own, programHost);
    if (peerSession) adhoctest::DrivePairing(*peerSession, !programHost);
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
  // The released frame matters: without it, a second tap of the same button would look like one
  // long hold.
  void Tap(uint16_t b) {
    Frame(b);
    Frame();
  }
  // The other console confirms its start page.
  void PeerStarts() {
    // Stands in for the peer's start page: the records are cleared before the exchange starts, and
    // the mode then says that the peer has reached the field choice.
    peerLink->ResetRecords();
    peerLink->StartExchange();
    peerMode = versus::kModeField;
  }
  // The creator's buttons of the shared steps, from whichever console holds
  // them.
  void Creator(uint16_t held) {
    // As creator, this console holds the buttons on its own pad. As joiner, it has to receive them
    // from the peer's pad messages, so their effect shows some frames later.
    if (programHost) {
      Frame(held);
    } else {
      peerPad = held;
      Frame();
    }
  }
  // Two frames: a frame in which this console's window is full posts no
  // message, and its buttons never reach the pairs.
  void CreatorTap(uint16_t b) {
    Creator(b);
    Creator(b);
    // The release ends the press on both consoles. It also clears peerPad, which would otherwise
    // stay held through later frames.
    Creator(0);
  }
  // A null sprite counts as not drawn, so tests can ask about steps that have no sprite.
  static bool Drawn(const CMSprite2D* s) { return s && (s->flags & kSpriteVisible); }
  template <typename P>
  static P* Page(int32_t id) {
    // The cast is unchecked, so the id must belong to the named type. In these tests 22 and 23 are
    // element pages, 24 and 25 chain pages, 27 field, 28 time, 29 banner and 30 guide.
    return static_cast<P*>(CMMenuPage::Find(id));
  }
  // A chain of `steps` steps in the table, -1 when none.
  static int32_t ChainOfLength(int32_t steps) {
    // Tests ask for a chain by length instead of a fixed index, so they do not depend on where the
    // table keeps one. The first match wins.
    for (int32_t g = 0; g < 50; ++g)
      if (GetChainLength(GetChainCategory(g), GetChainIndexInCategory(g)) == steps) return g;
    return -1;
  }

  // Declared ahead of the peer's session and link, so it is destroyed after them; stack points to
  // an object obtained from it.
  hostadhoc::FakeAir air;
  hostadhoc::Stack* stack = nullptr;
  NetNotices peerNotices;
  std::unique_ptr<CMAdhocSession> peerSession;
  std::unique_ptr<AdhocLink> peerLink;
  // The bytes used here are 38 for the field, 39 for the time limit, 40 and 41 for the elements,
  // 42 and 43 for the chains, then ten steps from 44 and ten from 54. Within each pair the
  // console's own value comes first. The last step sits at 63, the end of the array.
  uint8_t peerProfile[64] = {};
  uint32_t peerFlags = 0;
  int32_t peerMode = versus::kModeElements;
  versus::Choice peerChoice;
  uint16_t peerPad = 0;
  bool programHost = true;
};

// Three pages form a ring, 22, 24 and 26, and both directions wrap. Modes match the page numbers
// except on page 26, whose mode is 25.
TEST_F(VersusPages, TheRingOfThreePanels) {
  StandingSession();
  OpenGroup10();
  ASSERT_EQ(CMMenuMng::GetCurrentGroup(), 10);
  EXPECT_EQ(Focus(), 22);
  EXPECT_EQ(Mode(), 22);
  // Reading the sounds also empties the list, so this call drops those made while the group
  // opened.
  Sounds();
  const struct {
    uint16_t key;
    int32_t focus, mode;
  } steps[] = {
      {kPadLeft, 26, 25}, {kPadRight, 22, 22}, {kPadRight, 24, 24}, {kPadRight, 26, 25}, {kPadLeft, 24, 24},
      {kPadLeft, 22, 22}, {kPadLeft, 26, 25},
  };
  // The rows form one walk: each starts from the focus the row before left. The last ends on 26,
  // the start page, which the notice check below relies on.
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
  // The exchange is started here by hand so that a reset can be told from no change: the count is
  // 1 now, and must be 1 again after the field page has restarted it.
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

// The flag is what brings the player back: closing group 11 with request 0 reopens group 10 with
// the chain panel focused, and the flag is used up on the way.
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
  // The element is set before the group opens, so the page starts out showing it.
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
  // The cursor opens on 3, so three presses bring it to 0 and the next one wraps to 4.
  for (int i = 0; i < 3; ++i) Press(kPadUp);
  EXPECT_EQ(page->panel->Cursor(), 0);
  Press(kPadUp);
  EXPECT_EQ(page->panel->Cursor(), 4) << "up from the first wraps to the fifth";
  Press(kPadConfirm);
  // Rows do not follow element numbers. Cursor 4 is the fifth row, labelled 96.5, yet it selects
  // element 2, while element 4 happens to sit on the fourth row.
  EXPECT_EQ(status->GetElement(), 2);
  EXPECT_EQ(Label(page->Label(1)), "96.5");
  // The closed list shows one row, so the second label must be hidden again.
  EXPECT_FALSE(Visible(page->Label(2)));
  Press(kPadConfirm);
  // Cancel leaves the list without applying the row under the cursor.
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
  // The label carries the chain's index in the whole table, not its index within a category.
  EXPECT_EQ(Label(page->Name()), "22." + std::to_string(four));
  for (int i = 0; i < 10; ++i) {
    // The page has ten step sprites, and those past the chain's length must stay hidden. Mark 0 is
    // a step that holds its technique; the next test covers marks 1 and 2.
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
  // Every loop also tests b, so the whole search ends at the first pair found.
  for (int32_t x = 0; x < 50 && b < 0; ++x)
    for (int32_t y = 0; y < 50 && b < 0; ++y) {
      if (x == y) continue;
      const uint8_t* cx = GetChainByIndex(x);
      const uint8_t* cy = GetChainByIndex(y);
      if (!cx || !cy || GetChainCategory(y) == 11 || GetChainCategory(x) == 11) continue;
      // A zero ends a chain's steps, and 255 is not accepted as a technique. Matching the first
      // step of x against any step of y gives one technique that both chains want.
      for (int32_t k = 0; k < 10 && cy[k] && b < 0; ++k)
        if (cy[k] < 255 && cx[0] == cy[k]) a = x, b = y, step = k, id = cy[k];
    }
  ASSERT_GE(b, 0);
  LearnFilled(a);
  Learn(b);
  status->SetChainSlot(0, b);
  // The red case needs exactly one copy, the one already placed in the first chain. Giving one
  // more below leaves a spare, and the same step turns from mark 2 to mark 1.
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
  // The group was closed and opened again, so the page is looked up afresh instead of keeping the
  // earlier pointer.
  page = Page<CMVersusChainPage>(24);
  EXPECT_EQ(page->panel->Mark(step), 1);
  EXPECT_FLOAT_EQ(page->panel->Fill(step)->g, 1.0f);
  EXPECT_FLOAT_EQ(page->panel->Fill(step)->r, 0.0f);
}

// The field and time pages over the creator's exchanged pad (slot 2), a
// pair running every frame.
class VersusSharedPad : public VersusPages {
 protected:
  // Skips the start page by setting focus and mode directly, then lets twelve frames pass with no
  // buttons so that a test begins with the field page settled.
  void SetUp() override {
    VersusPages::SetUp();
    StandingSession();
    OpenGroup10();
    CMMenuMng::SetFocus(27);
    CMMenuMng::SetMode(versus::kModeField);
    Slot(0, 12);
    field = Page<CMVersusFieldPage>(27);
    time = Page<CMVersusTimeLimitPage>(28);
  }
  // Frames with the creator's buttons held in slot 2.
  void Slot(uint16_t held, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // Slot 2 is written before every update while the console's own pad is held at nothing, so a
      // reaction must come from the shared pad.
      GetPadMng()->SetExternalButtons(2, held);
      Pad(0);
      CMMenuMng::Update();
    }
  }
  void SlotTap(uint16_t b) {
    Slot(b);
    Slot(0);
  }
  CMVersusFieldPage* field = nullptr;
  CMVersusTimeLimitPage* time = nullptr;
};

TEST_F(VersusSharedPad, ConfirmAtOnceTakesTheFifthField) {
  EXPECT_EQ(field->field, 4);
  SlotTap(kPadConfirm);
  EXPECT_EQ(Mode(), versus::kModeFieldChosen);
  // Byte 38 holds a zero-based field, so the fifth field is stored as 4.
  EXPECT_EQ(GetVersusProfile()[38], 4);
}

TEST_F(VersusSharedPad, ConfirmDuringATurnTakesTheFrontField) {
  Slot(kPadLeft, 3);  // LEFT brings the next higher field: 4 wraps to 0
  Slot(0, 3);
  // Five fields share the circle, 360 / 5 = 72 degrees apart, so a remainder shows that the
  // carousel is between two of them.
  ASSERT_NE(field->panel->Angle() % 72, 0) << "still turning";
  // The page already names a front field while turning. It is remembered here so that the confirm
  // can be checked against what was in front at that moment.
  const int32_t front = field->field;
  Slot(kPadConfirm);
  EXPECT_EQ(Mode(), versus::kModeFieldChosen);
  EXPECT_EQ(GetVersusProfile()[38], front);
  const int32_t angle = field->panel->Angle();
  Slot(0, 4);
  EXPECT_EQ(field->panel->Angle(), angle) << "the carousel stops where it stands";
  EXPECT_EQ(field->field, front);
  Slot(0, 12);
  // LEFT is held long enough for a turn, after the page has had time to move on.
  Slot(kPadLeft, 10);
  EXPECT_EQ(GetVersusProfile()[38], front) << "the choice is made";
}

TEST_F(VersusSharedPad, TheTimeListWrapsAndPauses) {
  SlotTap(kPadConfirm);
  // Twenty frames cover the closing of the carousel, after which the time page takes over.
  Slot(0, 20);
  ASSERT_EQ(Mode(), versus::kModeTime);
  Slot(0, 10);
  Sounds();
  SlotTap(kPadUp);
  EXPECT_EQ(time->cursor, 3) << "up from the first row goes to the fourth";
  SlotTap(kPadDown);
  EXPECT_EQ(time->cursor, 0) << "down from the fourth goes to the first";
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{367, 367}));
  SlotTap(kPadDown);
  Slot(kPadConfirm);
  EXPECT_EQ(Mode(), versus::kModeTimeChosen);
  // The cursor went 0, 3, 0, 1, so row 1 is stored. Its text is message 2, as messages count from
  // one, and it moves into the first label while the other three hide.
  EXPECT_EQ(GetVersusProfile()[39], 1);
  EXPECT_EQ(Label(time->Row(1)), "100.2");
  for (int k = 2; k <= 4; ++k) EXPECT_FALSE(Visible(time->Row(k))) << k;
  // The menu's own pad does nothing here.
  for (int i = 0; i < 14; ++i) {
    // These 14 frames are also the first part of the pause. The mode must hold through all of them
    // and change on the fifteenth, run below.
    Pad(kPadUp);
    CMMenuMng::Update();
  }
  EXPECT_EQ(Mode(), versus::kModeTimeChosen);
  EXPECT_EQ(time->cursor, 1);
  Slot(0);
  EXPECT_EQ(Mode(), versus::kModeFinal) << "15 frames after the confirm";
}

// The final view reads the other console's bytes: a chain the table does
// not hold shows no steps.
TEST_F(VersusPages, TheFinalViewOfAChainTheTableLacks) {
  StandingSession();
  OpenGroup10();
  uint8_t* p = GetVersusProfile();
  const int32_t four = ChainOfLength(4);
  // Chain 200 lies outside the table, which the searches above walk from 0 to 49. Its steps are
  // filled with 7 all the same, so an empty panel shows that the table decides the step count and
  // not the step bytes.
  p[42] = static_cast<uint8_t>(four), p[43] = 200;
  for (int i = 0; i < 10; ++i) p[44 + i] = i < 4 ? 9 : 255, p[54 + i] = 7;
  // Passing through the field mode first makes the final view start from a change of mode, as it
  // does in play.
  CMMenuMng::SetMode(versus::kModeField);
  Frames(12);
  CMMenuMng::SetMode(versus::kModeFinal);
  Frames(12);
  auto* own = Page<CMVersusChainPage>(24);
  auto* rival = Page<CMVersusChainPage>(25);
  EXPECT_EQ(own->panel->Steps(), 4);
  EXPECT_EQ(rival->panel->Steps(), 0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Drawn(own->panel->Outline(i)), i < 4) << i;
    EXPECT_FALSE(Drawn(rival->panel->Outline(i))) << i;
  }
}

// Both consoles through the shared steps: the creator's buttons drive both,
// the joiner's own do nothing, and the final view is the same on both.
class VersusPagesLinked : public VersusPages, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUpConsoles() {
    // True means that this console is the creator. The creator is named Hana and the joiner Gil in
    // both runs.
    const bool hosts = GetParam();
    const int32_t four = ChainOfLength(4);
    ASSERT_GE(four, 0);
    LearnFilled(four);
    status->SetChainSlot(0, four);
    ASSERT_TRUE(status->ChangeElement(1, true));
    ownChain = four;
    const char* name = hosts ? "Hana" : "Gil";
    std::memset(GetSaveBlock(), 0, 32);
    // Writes the name as 16-bit characters, low byte first: "Gil" fills bytes 0, 2 and 4. The
    // cleared bytes between and after supply the high halves and the terminator.
    for (int i = 0; name[i]; ++i) GetSaveBlock()[2 * i] = static_cast<uint8_t>(name[i]);
    // Both players' choices are in place before the link starts, because the choice travels in the
    // first messages exchanged.
    peerChoice.valid = true, peerChoice.chain = 3, peerChoice.element = 3;
    for (int i = 0; i < 6; ++i) peerChoice.steps[i] = static_cast<uint8_t>(20 + i);
    LinkWithPeer(hosts);
    // Both sessions here write the one profile: it takes the other player's
    // name back, as this console's session would have kept it.
    const char16_t* other = hosts ? u"Gil" : u"Hana";
    uint16_t units[16] = {};
    for (int i = 0; other[i]; ++i) units[i] = static_cast<uint16_t>(other[i]);
    SetVersusProfileName(units);
    OpenGroup10();
    ASSERT_EQ(CMMenuMng::GetCurrentGroup(), 10);
  }
  // This console confirms its start page.
  void ProgramStarts() {
    // LEFT from the element page wraps straight to the start page, where confirm enters the shared
    // steps.
    Tap(kPadLeft);
    Run(8);
    Tap(kPadConfirm);
    ASSERT_EQ(Mode(), versus::kModeField);
    Run(10);
  }
  template <typename F>
  int RunUntil(F done, int limit) {
    return adhoctest::RunUntil([this] { Frame(); }, done, limit);
  }
  int32_t ownChain = 0;
};

TEST_P(VersusPagesLinked, TheSharedStepsFollowTheCreator) {
  SetUpConsoles();
  const bool hosts = GetParam();
  auto* guide = Page<CMVersusGuidePage>(30);
  auto* banner = Page<CMVersusBannerPage>(29);
  // Sprite 2 marks the creator's side and sprite 3 the joiner's.
  EXPECT_TRUE(Drawn(banner->panel->Sprite(hosts ? 2 : 3))) << "own side mark";
  EXPECT_FALSE(Drawn(banner->panel->Sprite(hosts ? 3 : 2)));
  ProgramStarts();
  Run(20);
  // The guide tells a waiting creator apart with entry 3, which becomes 1 once the peer has
  // started. A joiner sees entry 0 throughout.
  EXPECT_EQ(guide->entry, hosts ? 3 : 0) << "the other console has not started";
  auto* field = Page<CMVersusFieldPage>(27);
  EXPECT_EQ(field->field, 4) << "picture 4 in front at angle 0";
  PeerStarts();
  Run(30);
  EXPECT_EQ(guide->entry, hosts ? 1 : 0);
  // The joiner's own buttons do nothing here.
  if (!hosts) {
    Run(30, kPadRight);
    Run(4);
    EXPECT_EQ(field->field, 4);
    EXPECT_EQ(field->panel->Angle(), 0);
  }
  Sounds();
  CreatorTap(kPadRight);
  // The press has to cross the link before the carousel moves, so the test waits for the first
  // motion and counts from there. Seven frames later the turn is complete at 72 degrees, one field
  // on, from 4 to 3.
  ASSERT_GE(RunUntil([&] { return field->panel->Angle() != 0; }, 20), 0);
  Run(7);
  EXPECT_EQ(field->panel->Angle(), 72);
  EXPECT_EQ(field->field, 3);
  Run(10);
  EXPECT_EQ(field->panel->Angle(), 72) << "the carousel rests on a field";
  // The button was held for two frames, yet one turn and one sound result.
  EXPECT_EQ(Sounds(), std::vector<int32_t>{375});
  // A peer acting as creator has no field page to store its choice, so the test writes what that
  // page would have stored. As joiner, it must receive the byte over the link. The time limit
  // below is handled alike.
  if (!hosts) peerProfile[38] = 3;
  CreatorTap(kPadConfirm);
  ASSERT_GE(RunUntil([&] { return Mode() == versus::kModeFieldChosen; }, 20), 0);
  EXPECT_EQ(GetVersusProfile()[38], 3);
  int closing = RunUntil([&] { return Mode() == versus::kModeTime; }, 40);
  EXPECT_EQ(closing + 1, 13) << "the radius closes in 13 frames, the confirm's one of them";
  EXPECT_EQ(Focus(), 28);
  auto* time = Page<CMVersusTimeLimitPage>(28);
  Run(10);
  CreatorTap(kPadUp);
  ASSERT_GE(RunUntil([&] { return time->cursor == 3; }, 20), 0);
  CreatorTap(kPadUp);
  ASSERT_GE(RunUntil([&] { return time->cursor == 2; }, 20), 0);
  if (!hosts) peerProfile[39] = 2;
  CreatorTap(kPadConfirm);
  ASSERT_GE(RunUntil([&] { return Mode() == versus::kModeTimeChosen; }, 20), 0);
  EXPECT_EQ(time->panel->Rows(), 1);
  EXPECT_FALSE(Drawn(time->panel->Bar()));
  EXPECT_EQ(Label(time->Row(1)), "100.3");
  EXPECT_EQ(RunUntil([&] { return Mode() == versus::kModeFinal; }, 40), 15);
  // The peer has no menu to carry it into the final view, so its mode is moved by hand as this
  // console arrives there.
  peerMode = versus::kModeFinal;
  // The final view: 91 frames, then the match.
  int frames = RunUntil([&] { return CMMenuMng::TestFlags(kMenuFlagVersusRunning); }, 200);
  EXPECT_EQ(frames + 1, 91) << "with the frame that set the mode";
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
  EXPECT_EQ(CMAdhocLink::Get().NextExec(), 0) << "the records are reset for the match";
  const uint8_t* own = GetVersusProfile();
  EXPECT_EQ(own[38], 3);
  EXPECT_EQ(own[39], 2);
  EXPECT_EQ(peerProfile[38], 3);
  EXPECT_EQ(peerProfile[39], 2);
  for (int side = 0; side < 2; ++side) {
    // The profiles mirror each other: for side 0, own[40] must equal peerProfile[41], and own
    // steps from 44 must equal the peer's from 54. Side 1 crosses the other way.
    EXPECT_EQ(own[40 + side], peerProfile[41 - side]) << side;
    EXPECT_EQ(own[42 + side], peerProfile[43 - side]) << side;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(own[44 + 10 * side + i], peerProfile[54 - 10 * side + i]) << side << " " << i;
  }
  EXPECT_EQ(own[40], 1);
  EXPECT_EQ(own[41], 3);
  EXPECT_EQ(own[42], ownChain);
  // The same picture on both: the creator's choices left.
  const std::string creatorElement = hosts ? "96.3" : "96.2", joinerElement = hosts ? "96.2" : "96.3";
  EXPECT_EQ(Label(Page<CMVersusElementPage>(22)->Label(1)), creatorElement);
  EXPECT_EQ(Label(Page<CMVersusElementPage>(23)->Label(1)), joinerElement);
  const int32_t creatorChain = hosts ? ownChain : 3, joinerChain = hosts ? 3 : ownChain;
  EXPECT_EQ(Label(Page<CMVersusChainPage>(24)->Name()), "22." + std::to_string(creatorChain));
  EXPECT_EQ(Label(Page<CMVersusChainPage>(25)->Name()), "22." + std::to_string(joinerChain));
  // This is the peer's panel, on the right when this console is the creator. Chain 3 of the table
  // is index 3 of category 0, and its length there sets the number of steps.
  EXPECT_EQ(Page<CMVersusChainPage>(hosts ? 25 : 24)->panel->Steps(), GetChainLength(0, 3));
  EXPECT_EQ(Label(banner->LeftName()), "Hana");
  EXPECT_EQ(Label(banner->RightName()), "Gil");
}

TEST_P(VersusPagesLinked, StartDuringTheFieldChoiceEndsTheConnection) {
  SetUpConsoles();
  ProgramStarts();
  PeerStarts();
  Run(10);
  Tap(kPadStart);
  EXPECT_EQ(GetNetNotices().Code(), 14);
  EXPECT_FALSE(CMMenuMng::TestFlags(kMenuFlagVersusSetup));
  int f = 0;
  // Stops on the very frame that the notice code changes, so that the single Frame() below is the
  // first one after it.
  for (; f < 600 && GetNetNotices().Code() == 14; ++f) Frame();
  ASSERT_NE(GetNetNotices().Code(), 14);
  ASSERT_FALSE(CMAdhoc::Exists());
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 10) << "open while the notice ran";
  Frame();
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0) << "the first frame after the notice closes the menu";
}

INSTANTIATE_TEST_SUITE_P(CreatorAndJoiner, VersusPagesLinked, ::testing::Bool());

}  // namespace
