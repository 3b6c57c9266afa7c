// The versus and exchange menu, driven by pad traces over the menu stand-in:
// recolouring and its sound, the cursor's ends, cancel, both entries, a
// finished match, the stage table, the no-stick notice, the footer caption by
// language, the labels' place and the turning quads.
#include "flow/COVersusMenuProc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/CMSystemConfig.h"
#include "flow/CMMenuLinks.h"
#include "flow/MenuLinksStandIn.h"
#include "tests/flow/MenuPagesWorld.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowPart.h"

namespace titletest {
namespace {

using Proc = COVersusMenuProcImp;

class Versus : public MenuPagesWorld {
 protected:
  void SetUp() override {
    MenuPagesWorld::SetUp();
    CreateSoundMng();  // the menu host's
  }
  void TearDown() override {
    DestroySoundMng();
    CMSystemConfig::SetHostLanguage(-1);
    MenuPagesWorld::TearDown();
  }
  // A process stepped into its Input state (map loaded, screen built).
  std::unique_ptr<Proc> Ready() {
    if (S().stick < 0) S().stick = 1;  // a stick in the slot unless the test says not
    std::unique_ptr<Proc> p(static_cast<Proc*>(COVersusMenuProc::Factory()));
    Script({}, 2);
    Step(p.get());
    Step(p.get());
    EXPECT_EQ(p->GetStateId(), Proc::kInput);
    return p;
  }
  // One step with these buttons pressed (released first).
  uint32_t Press(Proc* p, uint16_t buttons) {
    Script({}, 1);
    GetPadMng()->Update();
    Script({{1, buttons}}, 1);
    return Step(p);
  }
  static CMSoundMngFake* Sound() { return GetSoundMngFake(); }
  static uint8_t Byte(float c) { return static_cast<uint8_t>(std::lround(c * 255.0f)); }
  static std::array<uint8_t, 4> Colour(CMWindow* w) {
    const VtgColor& c = w->GetRep()->GetColor();
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
  }
  MenuStandIn& S() { return GetMenuStandIn(); }
};

TEST_F(Versus, TheFirstInputStepRecoloursAndSoundsOnce) {
  auto p = Ready();
  EXPECT_EQ(Sound()->lastSe, 374) << "the enter animation's sound";
  const uint32_t before = Sound()->seCount;
  Press(p.get(), 0);
  EXPECT_EQ(Sound()->seCount, before + 1);
  EXPECT_EQ(Sound()->lastSe, 375);
  EXPECT_EQ(Colour(p->GetEntry(0)), (std::array<uint8_t, 4>{64, 64, 128, 255}));
  EXPECT_EQ(Colour(p->GetEntry(1)), (std::array<uint8_t, 4>{32, 32, 64, 255}));
  EXPECT_EQ(Colour(p->GetLabel(0)), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(Colour(p->GetLabel(1)), (std::array<uint8_t, 4>{127, 127, 127, 255}));
  Press(p.get(), 0);
  EXPECT_EQ(Sound()->seCount, before + 1) << "no change, no sound";

  // Up at 0 and down at 1 change nothing and sound nothing.
  Press(p.get(), kPadUp);
  EXPECT_EQ(p->GetCursor(), 0);
  EXPECT_EQ(Sound()->seCount, before + 1);
  Press(p.get(), kPadDown);
  EXPECT_EQ(p->GetCursor(), 1);
  EXPECT_EQ(Sound()->seCount, before + 2);
  EXPECT_EQ(Colour(p->GetEntry(1)), (std::array<uint8_t, 4>{64, 64, 128, 255}));
  Press(p.get(), kPadDown);
  EXPECT_EQ(p->GetCursor(), 1);
  EXPECT_EQ(Sound()->seCount, before + 2);
}

TEST_F(Versus, CancelReturnsOneThenZeroForEver) {
  auto p = Ready();
  Press(p.get(), 0);  // the first step's recolouring sounds too
  EXPECT_EQ(Press(p.get(), kPadCancel), 1u);
  EXPECT_EQ(Sound()->lastSe, 370);
  EXPECT_EQ(p->GetStateId(), Proc::kDone);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Press(p.get(), i % 2 ? kPadCancel : kPadConfirm), 0u);
}

TEST_F(Versus, ConfirmingTheEntries) {
  struct Case {
    const char* name;
    int32_t cursor;
    bool chainUsable;
    bool opens;  // group 9
    int32_t sound;
    uint32_t flags;  // of 4, 8 and 64 after the confirm
  } cases[] = {
      {"versus with a chain", 0, true, true, 369, kMenuFlagVersusSetup},
      {"versus refused without one", 0, false, false, 372, kMenuFlagVersusSetup},
      {"exchange", 1, false, true, 369, kMenuFlagExchange},
      {"exchange with a chain", 1, true, true, 369, kMenuFlagExchange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMenuDoubles();
    S().chainSlotsUsable = c.chainUsable;
    MenuPages().flags = kMenuFlagReturnToGroup10 | kMenuFlagExchange | kMenuFlagVersusSetup;
    auto p = Ready();
    Press(p.get(), 0);
    if (c.cursor == 1) Press(p.get(), kPadDown);
    S().log.Clear();
    EXPECT_EQ(Press(p.get(), kPadConfirm), 0u);
    EXPECT_EQ(Sound()->lastSe, c.sound);
    EXPECT_EQ(MenuPages().flags & 76u, c.flags);
    EXPECT_EQ(p->GetStateId(), c.opens ? Proc::kInMenu : Proc::kInput);
    std::string log = S().log.Text();
    EXPECT_EQ(log.find("RequestGroup(9)") != std::string::npos, c.opens) << log;
    EXPECT_EQ(log.find("SetTradeSaveFlag") != std::string::npos, c.cursor == 1) << log;
    EXPECT_EQ(log.find("PrepareVersus(1)") != std::string::npos, c.cursor == 0) << log;
    EXPECT_NE(log.find("RestoreStatusFromSaveBlock(0)"), std::string::npos) << log;
  }
}

TEST_F(Versus, AFinishedMatchAndTheStageTable) {
  // Created while a match runs: the first Input step restores the status,
  // opens group 10 and clears flag 16.
  MenuPages().flags = kMenuFlagVersusRunning;
  auto p = Ready();
  S().log.Clear();
  Press(p.get(), 0);
  EXPECT_NE(S().log.Text().find("RestoreStatusFromSaveBlock(1) RequestGroup(10)"), std::string::npos) << S().log.Text();
  EXPECT_EQ(MenuPages().flags, static_cast<uint32_t>(kMenuFlagVersusSetup));
  EXPECT_EQ(p->GetStateId(), Proc::kInMenu);
  // Destroyed while a match runs, it stores the status instead of
  // disconnecting.
  MenuPages().flags |= kMenuFlagVersusRunning;
  S().log.Clear();
  p.reset();
  EXPECT_NE(S().log.Text().find("StoreStatusToSaveBlock"), std::string::npos);
  EXPECT_EQ(S().log.Text().find("AdhocDisconnect"), std::string::npos);

  struct Case {
    int32_t stage;
    int32_t area;  // -1: none set
  } cases[] = {{0, 77}, {2, 79}, {4, 81}, {5, -1}, {7, -1}, {-1, -1}, {200, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    ResetMenuDoubles();
    S().versusStage = c.stage;
    GetProcMng()->SetAreaId(0);
    auto q = Ready();
    Press(q.get(), 0);
    Press(q.get(), kPadConfirm);          // group 9, open for two updates
    MenuPages().flags |= kMenuFlagVersusRunning;  // the pages start a match
    uint32_t code = 0;
    for (int i = 0; i < 4 && code == 0; ++i) code = Press(q.get(), 0);
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(GetProcMng()->GetAreaId(), c.area < 0 ? 0 : c.area);
    EXPECT_EQ(COVersusMenuProcImp::AreaOfStage(c.stage), c.area);
  }
  // Without a match the entries come back and Input runs again.
  ResetMenuDoubles();
  auto r = Ready();
  Press(r.get(), kPadConfirm);
  for (int i = 0; i < 3; ++i) Press(r.get(), 0);
  EXPECT_EQ(r->GetStateId(), Proc::kInput);
  S().log.Clear();
  r.reset();
  EXPECT_NE(S().log.Text().find("AdhocDisconnect"), std::string::npos);
}

TEST_F(Versus, NoMemoryStickShowsTheNoticeForNinetySteps) {
  S().stick = 0;
  MenuPages().openUpdates = 1000;
  auto p = Ready();
  S().log.Clear();
  EXPECT_EQ(Press(p.get(), 0), 0u);
  EXPECT_NE(S().log.Text().find("RequestGroup(13)"), std::string::npos);
  for (int i = 0; i < Proc::kNoticeSteps; ++i) {
    EXPECT_EQ(Step(p.get()), 0u);
    EXPECT_EQ(MenuPages().netCode, 16);
    EXPECT_EQ(MenuPages().netFrames, -1);
  }
  EXPECT_EQ(p->GetCountdown(), 0);
  Step(p.get());
  EXPECT_EQ(MenuPages().netFrames, 0) << "the countdown is spent";
  MenuPages().openLeft = 0;  // the notice closes
  EXPECT_EQ(Step(p.get()), 0u);
  EXPECT_EQ(p->GetStateId(), Proc::kInput);
  EXPECT_EQ(Step(p.get()), 1u);
}

TEST_F(Versus, FooterCaptionByLanguageLabelsAndQuads) {
  struct Case {
    int language;
    uint8_t alpha;
  } cases[] = {{0, 255}, {1, 0}, {2, 255}, {3, 255}, {4, 0}, {8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    CMSystemConfig::SetHostLanguage(c.language);
    auto p = Ready();
    EXPECT_EQ(Colour(p->GetFooterCaption())[3], c.alpha);
  }
  CMSystemConfig::SetHostLanguage(-1);
  auto p = Ready();
  for (int k = 0; k < 2; ++k) {
    CMWindow* label = p->GetLabel(k);
    EXPECT_EQ(label->GetX(), static_cast<float>((128 - label->GetWidth()) / 2 + 56));
    EXPECT_EQ(label->GetY(), 10.0f);
  }
  EXPECT_EQ(p->GetWindowList().GetCount(), 6u) << "three quads, header bar, footer bar, caption";
  EXPECT_EQ(p->GetWindowList().First(), p->GetQuad(0));
  // One Exec turns each quad by its step.
  Press(p.get(), 0);
  for (int k = 0; k < 3; ++k) {
    float step = static_cast<float>(k + 1) * 12.566371f / 5760.0f;
    if (k != 1) step = -step;
    auto* rep = static_cast<CMWindowSpinPartRep*>(p->GetQuad(k)->GetRep());
    EXPECT_EQ(rep->GetAngle(), step) << "quad " << k;
  }
}

TEST_F(Versus, DestructionLeavesTheMenuManagerNoPointersAndRunsWithoutSound) {
  auto p = Ready();
  ASSERT_NE(p->GetButtonGuide(), nullptr);
  EXPECT_EQ(GetRegisteredButtonGuide(), p->GetButtonGuide()) << "the guide the menu pages fill";
  EXPECT_EQ(GetMenuLinks().menuGetPageStatus(), p->GetStatus());
  p.reset();
  EXPECT_EQ(GetRegisteredButtonGuide(), nullptr);
  EXPECT_EQ(GetMenuLinks().menuGetPageStatus(), nullptr);
  EXPECT_EQ(S().statuses, 0);
  EXPECT_EQ(S().holders, 0);
  EXPECT_EQ(S().field, nullptr);
  // Made directly by the process manager there is no sound manager.
  DestroySoundMng();
  auto q = Ready();
  Press(q.get(), kPadDown);
  EXPECT_EQ(Press(q.get(), kPadCancel), 1u);
  q.reset();
  CreateSoundMng();
}

}  // namespace
}  // namespace titletest
