// The data menu: its events from every state, the save-data outcome, the
// windows it makes and deletes, its recorded draw, and process 6 built and
// destroyed in every state.
#include "flow/CODataMenuProc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CMMemPool.h"
#include "core/CMPadMng.h"
#include "flow/CMMenuLinks.h"
#include "flow/MenuLinksStandIn.h"
#include "graphics/CMTexNameList.h"
#include "tests/flow/MenuPagesWorld.h"
#include "ui/CMWindowCommandMenu.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowSaveConfirm.h"

namespace titletest {
namespace {

using State = CODataMenuProcImp::State;

class DataMenu : public MenuPagesWorld {
 protected:
  // Tests here bind links of their own, so the plain set goes back in before the base class tears
  // down; otherwise a recording link would still be bound when the next test starts.
  void TearDown() override {
    BindMenuLinks(WithMenuPages({}));
    MenuPagesWorld::TearDown();
  }
  // Into state s by the menu's own events.
  static void Reach(CODataMenuProcImp& menu, int32_t s) {
    // Each path starts from a closed menu, so a menu that is already open must be Reset first.
    // kClosed has no events of its own and falls to the default, where the check below still
    // confirms the state.
    switch (s) {
      case State::kMenu:
        menu.Open();
        break;
      case State::kMenuAgain:
        menu.Open();
        menu.ReturnToMenu();
        break;
      case State::kClosing:
        menu.Open();
        menu.Close();
        break;
      case State::kLoad:
        menu.Open();
        menu.StartLoad();
        break;
      case State::kSave:
        menu.Open();
        menu.StartSave();
        break;
      case State::kLeaveConfirm:
        // The leaving flag makes Open go to the confirmation instead of the menu. It is cleared
        // again so that a caller finds the same flag after every path and sets it for its own
        // case.
        menu.SetLeaving(1);
        menu.Open();
        menu.SetLeaving(0);
        break;
      default:
        break;
    }
    // A fatal failure here returns from Reach but not from the test that called it, so the lines
    // after the call still run.
    ASSERT_EQ(menu.GetState(), s);
  }
};

// The plain menu lives inside a window manager of the field game process.
struct MenuWindows {
  // Declare this before the menu in a test: locals go in reverse order, so the menu can still
  // delete its windows from a live manager.
  MenuWindows() { CMWindowMng::Create(CMWindowMng::kMenu); }
  ~MenuWindows() { CMWindowMng::Destroy(); }
};

// Windows held in the window manager's pool.
int LiveWindows() { return GetWindowMng() ? GetWindowMng()->GetWindowPool()->GetLiveCount() : 0; }

TEST_F(DataMenu, OpenAndCloseFromEveryState) {
  // Open acts from kClosed and kClosing, and Close from the two menu states; every other pair
  // keeps its state. A running load or save and the leave confirmation can therefore be neither
  // reopened nor closed by these two events.
  struct Case {
    int32_t from;
    bool open;  // else Close
    bool leaving;
    int32_t to;
  } cases[] = {
      {State::kClosed, true, false, State::kMenu},
      {State::kClosed, true, true, State::kLeaveConfirm},
      {State::kMenu, true, false, State::kMenu},
      {State::kMenuAgain, true, false, State::kMenuAgain},
      {State::kClosing, true, false, State::kMenu},
      {State::kLoad, true, false, State::kLoad},
      {State::kSave, true, false, State::kSave},
      {State::kLeaveConfirm, true, false, State::kLeaveConfirm},
      {State::kClosed, false, false, State::kClosed},
      {State::kMenu, false, false, State::kClosing},
      {State::kMenuAgain, false, false, State::kClosing},
      {State::kClosing, false, false, State::kClosing},
      {State::kLoad, false, false, State::kLoad},
      {State::kSave, false, false, State::kSave},
      {State::kLeaveConfirm, false, false, State::kLeaveConfirm},
  };
  MenuWindows windows;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.open ? " open" : " close") + (c.leaving ? " leaving" : ""));
    {
      // The inner block ends the menu's life before the checks that follow it, while the window
      // manager still stands. LiveWindows gives 0 when there is no manager, so counting after both
      // were gone would prove nothing.
      CODataMenuProcImp menu;
      EXPECT_EQ(CODataMenuProcImp::GetInstance(), &menu);
      Reach(menu, c.from);
      // Reach leaves the flag at 0, so the case's own value has to be set after it and before
      // Open, which picks its target state by it.
      menu.SetLeaving(c.leaving ? 1 : 0);
      if (c.open)
        menu.Open();
      else
        menu.Close();
      EXPECT_EQ(menu.GetState(), c.to);
      // A closing menu still counts as open; IsOpen turns false in kClosed alone.
      EXPECT_EQ(menu.IsOpen(), c.to != State::kClosed);
    }
    EXPECT_EQ(CODataMenuProcImp::GetInstance(), nullptr);
    EXPECT_EQ(LiveWindows(), 0) << "every window deleted";
    EXPECT_EQ(GetSaveMng(), nullptr) << "an operation's manager goes with its state";
  }
}

TEST_F(DataMenu, PollSaveOutcome) {
  // Outcome 1 is success, from result 15, or from result 12 when the status word is 15. Result 12
  // with another word gives 3, and the other failures, 7 and 1, give 2. Result 0 stays 0 even once
  // the operation has finished.
  struct Case {
    const char* name;
    int32_t result;
    int32_t statusWord;
    bool finish;
    int32_t outcome;
  } cases[] = {
      {"running", 15, 15, false, 0},    {"success", 15, 15, true, 1},         {"result 0", 0, 15, true, 0},
      {"12, word 15", 12, 15, true, 1}, {"12, another word", 12, 7, true, 3}, {"an access error", 7, 15, true, 2},
      {"no space", 1, 15, true, 2},
  };
  MenuWindows windows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSaveStandIn();
    GetSaveStandInScript().result = c.result;
    GetSaveStandInScript().statusWord = c.statusWord;
    // The loop calls Exec once, so one update is enough to finish the operation, while 1000 keeps
    // it running when the outcome is polled. That is why the running row expects 0 although its
    // result is already 15.
    GetSaveStandInScript().updatesToFinish = c.finish ? 1 : 1000;
    CODataMenuProcImp menu;
    // With no manager the poll gives 0, the same answer as for an operation still running, so 0
    // alone does not tell a caller that something is in progress.
    EXPECT_EQ(menu.PollSaveOutcome(), 0) << "no save manager";
    menu.Open();
    menu.StartSave();
    EXPECT_EQ(CountLog("Start 4 0 2816"), 1);
    menu.Exec();  // the save manager's Update
    EXPECT_EQ(menu.PollSaveOutcome(), c.outcome);
    // Going back to the menu has to delete the save manager as well, so that the next operation
    // starts with a new one.
    menu.ReturnToMenu();
    EXPECT_EQ(menu.GetState(), State::kMenuAgain);
    EXPECT_EQ(GetSaveMng(), nullptr);
  }
  ResetSaveStandIn();
  CODataMenuProcImp menu;
  menu.Open();
  menu.StartLoad();
  // A load starts with 3 where the save above starts with 4; the other two numbers are the same
  // for both.
  EXPECT_EQ(CountLog("Start 3 0 2816"), 1);
}

// The command menu and the dialog are the toolkit's: their animations, input
// and decisions are their own tests'; here, which state makes, drives and
// deletes which.
TEST_F(DataMenu, StatesMakeDriveAndDeleteTheirWindows) {
  MenuWindows windows;
  CODataMenuProcImp menu;
  menu.Open();
  // The pointer is read once and used again after StartLoad and ReturnToMenu, so those states must
  // keep this same command menu; replacing it would leave the checks below reading a deleted
  // window.
  CMWindowCommandMenu* command = menu.GetCommandMenu();
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(menu.IsBackdropActive()) << "the opening covers the field";
  EXPECT_FALSE(menu.IsBackdropFull());
  // The cover builds up over Exec calls: it is active from Open on, and 16 steps are enough to
  // make it full.
  for (int i = 0; i < 16; ++i) menu.Exec();
  EXPECT_TRUE(menu.IsBackdropFull());
  menu.StartLoad();
  // Sixty steps give the header time to come to rest, and the tolerance of 1 allows for a slide
  // that only nears its target.
  for (int i = 0; i < 60; ++i) menu.Exec();
  EXPECT_NEAR(command->Rep()->GetHeader()->GetY(), -40.0f, 1.0f) << "the header goes before the utility";
  menu.ReturnToMenu();
  for (int i = 0; i < 60; ++i) menu.Exec();
  EXPECT_NEAR(command->Rep()->GetHeader()->GetY(), 10.0f, 1.0f) << "and comes back after it";
  // Cancel: the input reaches the menu and its decision is the exit code.
  GetPadState(0)->directions.pressed = kPadCancel;
  EXPECT_EQ(menu.HandleInput(), 2);
  GetPadState(0)->directions.pressed = 0;
  // The decision outlives the press: HandleInput gave 2 for the cancel, and with the pad cleared
  // Exec reports 1. The dialog further down gives 17 from both calls.
  EXPECT_EQ(menu.Exec(), 1u);
  menu.Close();
  for (int i = 0; i < 16; ++i) menu.Exec();
  EXPECT_FALSE(menu.IsBackdropActive()) << "closing uncovers";
  // Opening while closing makes a new menu; the one held goes first.
  const int live = LiveWindows();
  menu.Open();
  EXPECT_EQ(LiveWindows(), live);
  menu.Close();
  menu.Reset();  // the closing state's leave entry deletes the menu
  EXPECT_EQ(menu.GetCommandMenu(), nullptr);
  EXPECT_EQ(LiveWindows(), 0);
  menu.SetLeaving(1);
  menu.Open();
  ASSERT_NE(menu.GetDialog(), nullptr);
  EXPECT_EQ(menu.GetCommandMenu(), nullptr);
  // Input and update go to the dialog when there is no command menu: cancel
  // ends it with 17.
  EXPECT_EQ(menu.HandleInput(), 0);
  menu.Exec();
  // The dialog takes its cancel from the buttons word, while the command menu above took it from
  // the directions word.
  GetPadState(0)->buttons.pressed = kPadCancel;
  // The press itself still returns 0; the dialog's 17 comes on the next call, after the button has
  // been let go.
  EXPECT_EQ(menu.HandleInput(), 0);
  GetPadState(0)->buttons.pressed = 0;
  EXPECT_EQ(menu.HandleInput(), 17);
  EXPECT_EQ(menu.Exec(), 17u);
  const int dialogWindows = LiveWindows();
  menu.Reset();
  menu.Open();  // state 6 entered again replaces the dialog still held
  EXPECT_EQ(LiveWindows(), dialogWindows);
  EXPECT_FALSE(menu.IsBackdropActive()) << "no command menu";
  menu.Reset();
  menu.SetLeaving(0);
}

// The packets the menu draw makes, with whether the field's camera is set.
std::vector<float> g_keys;
VtgPacket* RecordPacket(VtgContext* context, float key) {
  g_keys.push_back(key);
  return MenuLinksStandIn().newPacket(context, key);
}

TEST_F(DataMenu, MenuDrawPacketKeysWithTheFieldsCamera) {
  MenuWindows windows;
  CMMenuLinks links;
  links.newPacket = RecordPacket;
  BindMenuLinks(WithMenuPages(links));
  MenuStandIn& s = GetMenuStandIn();
  s.particles = true;
  CODataMenuProcImp menu;
  menu.Open();
  VtgContext* ctx = uitest::TheWorld().ctx;
  for (bool field : {false, true}) {
    SCOPED_TRACE(field ? "with a field" : "without a field");
    // Each pass starts without a field, so the first runs with none and the second with the one
    // made on the next line.
    GetMenuLinks().deleteField(s.field);
    if (field) GetMenuLinks().newField(0, nullptr);
    // Cleared after the field is made, so the log compared below holds just what Draw writes.
    s.log.Clear();
    g_keys.clear();
    VtgContext__BeginFrame(ctx);
    menu.Draw(ctx);
    VtgContext__EndFrame(ctx);
    // The same five keys come out in the same order with or without a field; the field's camera
    // changes only what the particle layers are given.
    EXPECT_EQ(g_keys, (std::vector<float>{-0.1f, 1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(s.log.Text(), field ? "DrawMenuModel(0.5) ParticleLayer(1,camera) MenuDraw(0) DrawMenuModel2(2.5) "
                                    "ParticleLayer(2,camera) MenuDraw(1)"
                                  : "DrawMenuModel(0.5) ParticleLayer(1) MenuDraw(0) DrawMenuModel2(2.5) "
                                    "ParticleLayer(2) MenuDraw(1)");
  }
  GetMenuLinks().deleteField(s.field);
  menu.Reset();
  g_keys.clear();
  menu.Draw(ctx);
  EXPECT_TRUE(g_keys.empty()) << "closed: nothing drawn";
}

TEST_F(DataMenu, ResidentLoadProcessInEveryState) {
  MenuStandIn& s = GetMenuStandIn();
  // The sprite manager's life, recorded.
  CMMenuLinks links;
  // These two links flip one flag, so finding it false after the process has gone shows that the
  // sprite manager was destroyed too.
  links.createSpriteParticleMng = [](const CMTexNameEntry*, int32_t, CMPictureList*, const VtgVector*,
                                     const VtgVector*) { GetMenuStandIn().particles = true; };
  links.destroySpriteParticleMng = [] { GetMenuStandIn().particles = false; };
  BindMenuLinks(links);
  for (int32_t state = State::kClosed; state < State::kStates; ++state) {
    SCOPED_TRACE(state);
    ResetMenuDoubles();
    {
      // The factory hands over a raw pointer that the caller owns. The block ends its life before
      // the checks below, which look for anything it left behind.
      std::unique_ptr<CODataMenuProc> proc(CODataMenuProc::Factory(1));
      auto* imp = static_cast<COResidentLoadProcImp*>(proc.get());
      ASSERT_NE(GetWindowMng(), nullptr);
      EXPECT_EQ(imp->GetState(), State::kMenu) << "opened at once";
      EXPECT_TRUE(s.saveBlock);
      EXPECT_EQ(s.statuses, 1);
      ASSERT_EQ(GetTexNameCount(), COResidentLoadProcImp::kMenuTextureCount);
      EXPECT_STREQ(GetTexNameList()[0].name.get(), "IDtop");
      EXPECT_STREQ(GetTexNameList()[116].name.get(), "taisen03");
      // The last name is at 116 and the end mark sits one past it, so a reader of the list can
      // stop at the mark without knowing the count.
      EXPECT_EQ(GetTexNameList()[117].name.addr, kTexNameEnd);
      // The process opens its menu when it is built, while Reach expects a closed one, so it is
      // closed first.
      imp->Reset();
      Reach(*imp, state);
      // One step in the reached state, then the block ends: destruction is tried from each state
      // and not just from a closed menu.
      Step(proc.get());
    }
    EXPECT_EQ(GetWindowMng(), nullptr);
    EXPECT_EQ(GetSaveMng(), nullptr);
    EXPECT_FALSE(s.saveBlock);
    EXPECT_FALSE(s.particles);
    EXPECT_EQ(s.statuses, 0);
    EXPECT_EQ(GetTexNameList(), nullptr);
    EXPECT_EQ(CODataMenuProcImp::GetInstance(), nullptr);
  }
  char line[64];
  // The count is plain decimal and the size is upper-case hex padded to six digits, so 0xF4E88
  // gains one zero and 0x12 gains four.
  COResidentLoadProcImp::FormatHeapLine(line, sizeof line, 78, 0xF4E88);
  EXPECT_STREQ(line, "Heap Memory 78 0x0F4E88");
  COResidentLoadProcImp::FormatHeapLine(line, sizeof line, 3, 0x12);
  EXPECT_STREQ(line, "Heap Memory 3 0x000012");
  // Nothing is compared here; the debug draw just has to run on a process fresh from the factory.
  std::unique_ptr<CMProc> proc(CODataMenuProc::Factory(1));
  VtgContext* ctx = uitest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  proc->DrawDebug(ctx);
  VtgContext__EndFrame(ctx);
}

}  // namespace
}  // namespace titletest
