// Window trees: drawing order, hidden subtrees, offsets, the changed flag,
// the manager's draw words, pools and leaks, and the animations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CMMemPool.h"
#include "tests/ui/UiFixture.h"
#include "tests/vtg/VtgTestFrame.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowMngImp.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Builds small window trees and checks what drawing, updating and deleting them does. Each Named
// window carries a representation that adds a record to g_draws when drawn, and Windows::Draw
// empties that list before walking a tree, so a test reads back the order, offsets and changed
// flags of its latest draw. Windows need a current manager when they are made, and a tree is
// deleted before its manager goes, save where a leak is the point. The fixtures make that manager;
// the WindowMng tests create and destroy their own because they vary its mode.
struct DrawRecord {
  std::string name;
  float x, y;
  uint8_t changed;
};
std::vector<DrawRecord> g_draws;

class RecordingRep : public CMWindowRep {
 public:
  explicit RecordingRep(const char* name) : name_(name) {}
  void Draw(VtgPacket* packet) override {
    // The base call runs first, so the record shows the top of the draw stack after this window's
    // own drawing, yet ahead of the records of its children.
    CMWindowRep::Draw(packet);
    const CMDrawState& top = TopState();
    g_draws.push_back({name_, top.offset.x, top.offset.y, top.changed});
  }

 private:
  std::string name_;
};

class Named : public CMWindow {
 public:
  explicit Named(const char* name) { rep_ = new RecordingRep(name); }
};

// Joins the names without a separator, so a window needs a one-character name for the result to be
// unambiguous.
std::string Order() {
  std::string s;
  for (const auto& d : g_draws) s += d.name;
  return s;
}

class Windows : public uitest::WithManager {
 protected:
  void Draw(CMWindow* root) {
    g_draws.clear();
    // Gives the tree one entry to build on; the pop afterwards brings the stack back to its former
    // depth for the next draw.
    GetWindowMng()->GetDrawStack()->Push();
    root->Draw(nullptr);
    GetWindowMng()->GetDrawStack()->Pop();
  }
};

TEST_F(Windows, LaterChildrenDrawFirst) {
  auto* root = new Named("R");
  root->AddChild(new Named("A"));
  root->AddChild(new Named("B"));
  root->AddChild(new Named("C"));
  Draw(root);
  // Children are walked from the last added to the first, which leaves the first added on top.
  EXPECT_EQ(Order(), "RCBA");
  delete root;
}

TEST_F(Windows, HiddenWindowHidesItsSubtreeOnly) {
  auto* root = new Named("R");
  auto* a = new Named("A");
  a->AddChild(new Named("a"));
  root->AddChild(a);
  root->AddChild(new Named("B"));
  a->SetVisible(false);
  Draw(root);
  EXPECT_EQ(Order(), "RB");
  a->ToggleVisible();
  Draw(root);
  // B precedes A as the later child, and a follows its own parent.
  EXPECT_EQ(Order(), "RBAa");
  delete root;
}

TEST_F(Windows, OffsetsAccumulateAndTheChangedFlagPropagatesOnce) {
  auto* root = new Named("R");
  auto* a = new Named("A");
  auto* b = new Named("B");
  root->AddChild(a);
  a->AddChild(b);
  root->SetPosition(10, 20);
  a->SetPosition(1, 2);
  b->SetPosition(100, 200);
  Draw(root);
  ASSERT_EQ(Order(), "RAB");
  // Positions are relative to the parent: 10 + 1 + 100 across, and 20 + 2 + 200 down.
  EXPECT_EQ(g_draws[2].x, 111.0f);
  EXPECT_EQ(g_draws[2].y, 222.0f);
  for (const auto& d : g_draws) EXPECT_EQ(d.changed, 1) << d.name;
  // Drawing uses the flag up, so with no setter called in between, the second pass finds 0
  // everywhere.
  Draw(root);
  for (const auto& d : g_draws) EXPECT_EQ(d.changed, 0) << d.name;
  a->SetPosition(5, 5);  // A and what lies under it rebuild, R does not
  Draw(root);
  EXPECT_EQ(g_draws[0].changed, 0);
  EXPECT_EQ(g_draws[1].changed, 1);
  EXPECT_EQ(g_draws[2].changed, 1);
  Draw(root);
  EXPECT_EQ(g_draws[2].changed, 0);
  delete root;
}

TEST_F(Windows, TreesDeeperThanTheDrawStackAreCutShort) {
  auto* root = new Named("0");
  CMWindow* leaf = root;
  // Eleven more windows make one chain of twelve. Keeping only the last digit of the number holds
  // each name to one character.
  for (int i = 1; i < 12; ++i) {
    auto* w = new Named(std::to_string(i % 10).c_str());
    leaf->AddChild(w);
    leaf = w;
  }
  testing::internal::CaptureStdout();
  Draw(root);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("draw stack full"), std::string::npos);
  // Seven windows take 1 + 2 x 7 = 15 entries; the eighth would need 17.
  EXPECT_EQ(Order(), "0123456");  // 1 + 2 per window of 16 entries
  // A push refused for lack of room must not be answered by a pop, or the depth would not come
  // back to zero.
  EXPECT_EQ(GetWindowMng()->GetDrawStack()->top, 0);
  delete root;
}

TEST_F(Windows, BeginAndEndDrawWriteTheirStateWords) {
  VtgContext* ctx = uitest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  GetWindowMng()->BeginDraw(packet);
  EXPECT_EQ(GetWindowMng()->GetDrawStack()->top, 1);
  EXPECT_NE(GetWindowMng()->GetPictureSet(), nullptr);
  GetWindowMng()->EndDraw(packet);
  EXPECT_EQ(GetWindowMng()->GetDrawStack()->top, 0);
  VtgContext__EndFrame(ctx);
  const FlatList list = FlattenList(VtgContext__GetFrameList(ctx));
  uint32_t blend[32];
  // The expected blend words come from the library's own emitter, which returns the position after
  // its last word; n is how many it wrote.
  const auto n = static_cast<size_t>(VtgRenderState__EmitBlendPreset(blend, 16) - blend);
  std::vector<uint32_t> want = {0x23000000};
  want.insert(want.end(), blend, blend + n);
  want.push_back(0x22000000);
  want.push_back(0x23000001);
  // Only the first n + 2 words must follow one another directly. The closing 0x23000001 may come
  // any distance later, so it is sought separately.
  auto at = std::search(list.words.begin(), list.words.end(), want.begin(), want.begin() + 1 + n + 1);
  // Has to end the test on failure, because the next line steps past the match and would run
  // beyond the list's end without one.
  ASSERT_NE(at, list.words.end());
  EXPECT_NE(std::find(at + 1 + n + 1, list.words.end(), 0x23000001u), list.words.end());
}

TEST(WindowMng, FontsPicturesAndDoubleCreation) {
  uitest::TheWorld();
  CMWindowMng::Create(CMWindowMng::kMenu);
  CMWindowMng* first = GetWindowMng();
  ASSERT_NE(first, nullptr);
  testing::internal::CaptureStdout();
  // A second Create while a manager is alive warns and keeps the first, so the mode asked for here
  // has no effect.
  CMWindowMng::Create(CMWindowMng::kPlain);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Warning : ウインドウマネージャを２重生成しています"),
            std::string::npos);
  EXPECT_EQ(GetWindowMng(), first);
  // The pool's size follows the pointer size: 8192 with 4-byte pointers, 16384 with 8-byte ones.
  EXPECT_EQ(first->GetWindowPool()->GetEnd() - first->GetWindowPool()->GetBlock(), 8192 * int(sizeof(void*) / 4));
  // Kinds 0 and 7 answer with the font of kind 1, while kind 2 has its own.
  for (int kind : {0, 1, 7}) EXPECT_EQ(first->GetFont(kind), first->GetFont(1));
  EXPECT_NE(first->GetFont(2), first->GetFont(1));
  auto* imp = static_cast<CMWindowMngImp*>(first);
  EXPECT_GE(imp->GetPictureCount(), 2u);  // the two glyph pictures, then the mode's
  EXPECT_EQ(imp->GetPictureTableEntry(0), first->GetFont(1)->GetSlot(0));
  EXPECT_EQ(first->GetFont(2)->GetPictureSlot(), 1u);
  CMWindowMng::Destroy();
  // Destroyed first, the next screen gets its own mode.
  CMWindowMng::Create(CMWindowMng::kTitle);
  EXPECT_EQ(GetWindowMng()->GetWindowPool()->GetEnd() - GetWindowMng()->GetWindowPool()->GetBlock(),
            512 * int(sizeof(void*) / 4));
  CMWindowMng::Destroy();
  // An unknown mode makes no manager, so nothing is destroyed afterwards and the path lookups
  // below run without one.
  CMWindowMng::Create(7);
  EXPECT_EQ(GetWindowMng(), nullptr);
  EXPECT_STREQ(CMWindowMngImp::GlyphPicturePath(0, 2), "dvdtest/Font10x10.gim");
  EXPECT_STREQ(CMWindowMngImp::GlyphPicturePath(1, 2), "dvdtest/Font16x16Chi.gim");
  EXPECT_STREQ(CMWindowMngImp::GlyphPicturePath(3, 1), "dvdtest/Font16x16Chi.gim");
}

TEST(WindowMng, LeakedWindowsAreReportedWithTheirCounts) {
  uitest::TheWorld();
  CMWindowMng::Create(CMWindowMng::kPlain);
  testing::internal::CaptureStdout();
  GetWindowMng()->DebugPrint();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // This tree is never deleted, so two windows and two representations are still live when the
  // manager is destroyed.
  auto* root = new Named("R");
  root->AddChild(new Named("A"));
  testing::internal::CaptureStdout();
  GetWindowMng()->DebugPrint();
  // Destroying inside the capture puts the output of both calls into the text checked below.
  CMWindowMng::Destroy();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("CMWindowMngImp::DebugPrint 2 2"), std::string::npos);
  EXPECT_NE(out.find("ERROR : CMWindowMng - m_cWindowMemPool 2個 未開放領域があります"), std::string::npos);
  EXPECT_NE(out.find("ERROR : CMWindowMng - m_cWindowMemRepPool 2個 未開放領域があります"), std::string::npos);
  EXPECT_NE(out.find("ウインドウクラスを delete しているかをチェックしてください"), std::string::npos);
}

TEST(WindowMng, ExhaustedPoolGivesNullWindows) {
  uitest::TheWorld();
  testing::internal::CaptureStdout();
  EXPECT_EQ(new Named("x"), nullptr);  // no manager
  CMWindowMng::Create(CMWindowMng::kCaution);
  std::vector<CMWindow*> made;
  // A full pool makes new return null instead of throwing, which ends the loop; code that creates
  // windows has to check the result.
  for (CMWindow* w; (w = new CMWindow) != nullptr;) made.push_back(w);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("no room in the window manager's pool"), std::string::npos);
  EXPECT_GT(made.size(), 10u);
  auto* window = made.back();
  window->SetPosition(1, 2);  // a handle without representation ignores setters
  window->AddFadeIn();
  window->Draw(nullptr);
  for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
  EXPECT_EQ(GetWindowMng()->GetWindowPool()->GetLiveCount(), 0);
  CMWindowMng::Destroy();
}

// Adds nothing to the fixture; the separate name groups the animation tests in the runner's
// listing and filters.
class Animations : public Windows {};

TEST_F(Animations, FadeInTakesSixteenStepsAndReplacesAFadeOut) {
  auto* w = new Named("W");
  w->AddFadeOut();
  w->AddFadeIn();
  // The count stays at one because the fade-in takes the fade-out's place; running both would have
  // them fight over the alpha.
  EXPECT_EQ(w->GetRep()->GetAnimations().GetCount(), 1u);
  for (int i = 0; i < 15; ++i) w->Update();
  EXPECT_EQ(w->GetRep()->GetAnimations().GetCount(), 1u);
  w->Update();
  EXPECT_EQ(w->GetRep()->GetAnimations().GetCount(), 0u);
  EXPECT_EQ(w->GetAlpha(), 255);
  w->AddFadeOut();
  for (int i = 0; i < 16; ++i) w->Update();
  EXPECT_EQ(w->GetAlpha(), 0);
  delete w;
}

TEST_F(Animations, SmoothMoveMovesAQuarterTwoQuartersAQuarterAndLands) {
  auto* w = new Named("W");
  w->SetPosition(10, 20);
  w->AddMoveTo(110, 60, 4, 0);
  // Shares of the distances 100 and 40. x goes 35, 85, 110, 110 and y 30, 50, 60, 60; these are
  // exact in a float, so plain equality will do.
  const float dx[] = {25, 50, 25, 0}, dy[] = {10, 20, 10, 0};
  float x = 10, y = 20;
  for (int i = 0; i < 4; ++i) {
    w->Update();
    x += dx[i], y += dy[i];
    EXPECT_EQ(w->GetX(), x) << i;
    EXPECT_EQ(w->GetY(), y) << i;
  }
  EXPECT_EQ(w->GetX(), 110.0f);
  EXPECT_EQ(w->GetRep()->GetAnimations().GetCount(), 0u);
  delete w;
}

TEST_F(Animations, SlideWaitsItsDelayThenTakesATenth) {
  auto* w = new Named("W");
  w->AddSlideTo(100, 50, 10);
  for (int i = 0; i < 5; ++i) w->Update();
  EXPECT_EQ(w->GetX(), 0.0f);
  // The sixth update is the first to move: a tenth of 100 and of 50.
  w->Update();
  EXPECT_FLOAT_EQ(w->GetX(), 10.0f);
  EXPECT_FLOAT_EQ(w->GetY(), 5.0f);
  // The limit of 200 lets a slide that never ends fail the test instead of hanging it.
  for (int i = 0; i < 200 && w->GetRep()->GetAnimations().GetCount(); ++i) w->Update();
  EXPECT_EQ(w->GetRep()->GetAnimations().GetCount(), 0u);
  // The slide finishes just short of its target, so code that needs the exact position cannot rely
  // on it.
  EXPECT_GT(w->GetX(), 99.0f);
  EXPECT_LT(w->GetX(), 100.0f);
  w->AddLinearMoveTo(0, 0, 0);  // at least one frame
  // A length of zero frames counts as one, so a single update lands the move.
  w->Update();
  EXPECT_FLOAT_EQ(w->GetX(), 0.0f);
  delete w;
}

TEST_F(Animations, DelayedFadeLeavesAlphaAloneAndBlinkAndSpinRun) {
  auto* w = new Named("W");
  // Sixteen steps after a delay of three updates; during the first two the alpha must keep its old
  // value.
  w->GetRep()->AddAnimation(new CMWindowAnimFadeIn(16, 3));
  for (int i = 0; i < 2; ++i) {
    w->Update();
    Draw(w);
    EXPECT_EQ(w->GetAlpha(), 255) << i;
  }
  w->Update();  // the delay has run out: the fade starts from clear
  Draw(w);
  EXPECT_EQ(w->GetAlpha(), 0);
  w->Update();
  Draw(w);
  // One step of sixteen is 255 / 16, about 15.9, and the tolerance allows for either rounding.
  EXPECT_NEAR(w->GetAlpha(), 16, 1);
  w->AddBlink(10);  // replaces the fade
  w->Update();
  Draw(w);
  // The sine of 40 degrees is about 0.643, which gives 0.643 x 48 + 96 = 126.9, cut to 126.
  EXPECT_EQ(w->GetAlpha(), int(std::sin(10 * 8 * 3.14159265f / 360) * 48 + 96));
  // Stopping removes the blink as well and makes the window opaque again, whatever alpha the blink
  // had reached.
  w->StopFade();
  EXPECT_EQ(w->GetAlpha(), 255);
  EXPECT_EQ(w->GetRep()->GetAnimations().GetCount(), 0u);
  delete w;
}

}  // namespace
