// The command menu: the wheel's easing and brightness, the plates it leaves
// undrawn, the page groups confirm opens and what their closing brings back,
// the decisions, the sounds, and a rendered frame after the opening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ui/MenuWindowFixture.h"
#include "tools/writers/ArchiveWriter.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowCommandMenu.h"
#include "ui/CMWindowPart.h"

namespace {

constexpr float kPi = 3.14159265358979f;

class CommandMenu : public uitest::MenuWindows {
 protected:
  void SetUp() override {
    uitest::MenuWindows::SetUp();
    menu_ = new CMWindowCommandMenu;
    ASSERT_NE(menu_, nullptr);
    ASSERT_NE(menu_->Rep(), nullptr);
  }
  void TearDown() override {
    delete menu_;
    uitest::MenuWindows::TearDown();
  }
  // One logic step as the data menu runs it: input, then update.
  int32_t Step(uint16_t pressed = 0, uint16_t repeat = 0) {
    Press(pressed, repeat);
    menu_->Input();
    Release();
    return menu_->Update();
  }
  CMWindowCommandMenuRep* R() const { return menu_->Rep(); }
  static uint32_t Rgb(const CMWindow* w) {
    const VtgColor& c = w->GetRep()->GetColor();
    return uint32_t(c.r * 255.0f + 0.5f) << 16 | uint32_t(c.g * 255.0f + 0.5f) << 8 | uint32_t(c.b * 255.0f + 0.5f);
  }
  CMWindowCommandMenu* menu_ = nullptr;
};

TEST_F(CommandMenu, FiveUpRepeatsEaseTheWheelWithTheFrontPlateAtFullBrightness) {
  menu_->Update();
  float angle = 0.0f;
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    Step(0, kPadUp);
    const float target = static_cast<float>(step) * kPi / 8.0f;
    angle += (target - angle) * 0.3f;
    EXPECT_NEAR(R()->GetWheelAngle(), angle, 1e-5f);
    EXPECT_EQ(R()->GetCursor(), -step);
    EXPECT_EQ(LastSe(), 375);
  }
  // The eased angle approaches 5 pi / 8 and stays short of it.
  EXPECT_LT(R()->GetWheelAngle(), 5.0f * kPi / 8.0f);
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_NEAR(R()->GetWheelAngle(), 5.0f * kPi / 8.0f, 1e-4f);
  // Plate 11 (angle 5 pi / 8 + 11 pi / 8 = 2 pi) stands in front: last record, full colours.
  const int32_t front = R()->GetRecordPlate(CMWindowCommandMenuRep::kPlates - 1);
  EXPECT_EQ(front, 11);
  EXPECT_EQ(Rgb(R()->GetPlate(11)), 0x404080u);
  EXPECT_EQ(Rgb(R()->GetLabel(11)), 0xFFFFFFu);
  EXPECT_NEAR(R()->GetPlate(11)->GetY(), 135.0f, 1e-3f);
  EXPECT_NEAR(R()->GetPlate(11)->GetZ(), 85.0f, 1e-3f);
  // Its neighbour one eighth round: cos(pi / 8) * 0.6 + 0.1.
  const float b = std::cos(kPi / 8.0f) * 0.6f + 0.1f;
  EXPECT_EQ(Rgb(R()->GetLabel(12)), uint32_t(uint8_t(255.0f * b)) * 0x010101u);
  // A plate at the back is black.
  EXPECT_EQ(Rgb(R()->GetPlate(3)), 0u);
  // The records run by depth, nearest last.
  for (int k = 1; k < CMWindowCommandMenuRep::kPlates; ++k)
    EXPECT_LE(R()->GetPlate(R()->GetRecordPlate(k - 1))->GetZ(), R()->GetPlate(R()->GetRecordPlate(k))->GetZ()) << k;
}

// Equal depths keep plate order, so the same wheel sorts the same every run.
TEST_F(CommandMenu, DepthTiesGoByPlateIndex) {
  for (int i = 0; i < 3; ++i) menu_->Update();
  for (int i = 0; i < CMWindowCommandMenuRep::kPlates; ++i) R()->GetPlate(i)->SetZ(i % 2 ? 5.0f : 0.0f);
  menu_->Update();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(R()->GetRecordPlate(k), 2 * k) << k;
    EXPECT_EQ(R()->GetRecordPlate(k + 8), 2 * k + 1) << k;
  }
}

// Which plates a frame draws: those in front (z above 0). Each plate is white
// on its own picture column, so the frame shows the drawn ones by their rows.
TEST_F(CommandMenu, PlatesAtOrBehindTheMiddleAreNotDrawn) {
  menu_->Update();
  for (int i = 0; i < CMWindowCommandMenuRep::kPlates; ++i) {
    CMWindowPart* p = R()->GetPlate(i);
    p->SetPosition(0, 0);
    p->SetVisible(false);
  }
  // Plate 4 at z 0 and plate 0 at z 85: only plate 0 may draw.
  CMWindowPart* behind = R()->GetPlate(4);
  CMWindowPart* front = R()->GetPlate(0);
  behind->SetVisible(true), front->SetVisible(true);
  behind->SetPosition(0, 0), front->SetPosition(0, 100);
  behind->SetZ(0.0f), front->SetZ(85.0f);
  R()->GetFader().SetMode(0);
  for (int j = 0; j < CMWindowCommandMenuRep::kCircles; ++j) R()->GetCircle(j)->SetVisible(false);
  R()->GetHeader()->SetVisible(false);
  R()->GetFooterLeft()->SetVisible(false);
  R()->GetFooterRight()->SetVisible(false);
  uitest::RenderFrame([&](VtgPacket* p) { menu_->Draw(p); });
  EXPECT_EQ(uitest::Pixel(5, 10) & 0xFFFFFF, 0u) << "z 0 is not drawn";
  EXPECT_NE(uitest::Pixel(5, 110) & 0xFFFFFF, 0u) << "z above 0 is drawn";
  behind->SetZ(-3.0f), behind->SetPosition(0, 200), front->SetZ(0.5f);
  uitest::RenderFrame([&](VtgPacket* p) { menu_->Draw(p); });
  EXPECT_EQ(uitest::Pixel(5, 210) & 0xFFFFFF, 0u);
  EXPECT_NE(uitest::Pixel(5, 110) & 0xFFFFFF, 0u);
}

TEST_F(CommandMenu, ConfirmOpensTheFrontPlatesGroupAndItsClosingBringsTheWheelBack) {
  struct Case {
    int ups;  // turns before confirm
    int plate, group;
    bool prompt;
  };
  // Each UP turns the wheel on by one plate: after n, plate 16 - n is in front.
  const Case cases[] = {{0, 0, 1, true}, {16 - 7, 7, 8, false}, {16 - 5, 5, 3, true}, {1, 15, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plate);
    delete menu_;
    ResetMenuWindowStandIn();
    menu_ = new CMWindowCommandMenu;
    menu_->Open();
    for (int i = 0; i < c.ups; ++i) Step(0, kPadUp);
    for (int i = 0; i < 60; ++i) Step();
    ASSERT_EQ(R()->GetRecordPlate(CMWindowCommandMenuRep::kPlates - 1), c.plate);
    Press(kPadConfirm);
    EXPECT_EQ(menu_->Input(), 0) << "the step that changes the state";
    Release();
    EXPECT_EQ(LastSe(), 369);
    EXPECT_EQ(R()->GetState(), CMWindowCommandMenuRep::kGroup);
    EXPECT_EQ(GetMenuWindowStandIn().log.Take(), "RequestGroup(" + std::to_string(c.group) + ")");
    EXPECT_EQ(R()->GetSelected(), R()->GetPlate(c.plate));
    EXPECT_FLOAT_EQ(R()->GetSelected()->GetZ(), 100.0f);
    EXPECT_EQ(R()->GetPrompt()->IsVisible(), c.prompt);
    menu_->Update();
    // While the group is open (two checks of the stand-in) nothing changes.
    EXPECT_EQ(menu_->Input(), 25);
    EXPECT_EQ(menu_->Input(), 25);
    EXPECT_EQ(R()->GetState(), CMWindowCommandMenuRep::kGroup);
    for (int i = 0; i < 60; ++i) menu_->Update();
    EXPECT_NEAR(R()->GetSelected()->GetX(), -29.0f, 1.0f);
    EXPECT_NEAR(R()->GetSelected()->GetY(), 0.0f, 1.0f);
    // Closed with neither flag: back to the wheel, the others sliding in from -250.
    EXPECT_EQ(menu_->Input(), 0);
    EXPECT_EQ(R()->GetState(), CMWindowCommandMenuRep::kWheel);
    EXPECT_EQ(R()->GetSelected(), nullptr);
    EXPECT_FALSE(R()->GetPrompt()->IsVisible());
    const int32_t other = R()->GetRecordPlate(0);
    EXPECT_FLOAT_EQ(R()->GetPlate(other)->GetX(), -250.0f);
    EXPECT_EQ(R()->GetPlate(other)->GetRep()->GetAnimations().GetCount(), 1u);
    for (int i = 0; i < 80; ++i) menu_->Update();
    for (int i = 0; i < CMWindowCommandMenuRep::kPlates; ++i) EXPECT_NEAR(R()->GetPlate(i)->GetX(), -29.0f, 1.0f) << i;
  }
}

TEST_F(CommandMenu, MenuFlagsOneAndTwoGiveDecisions17And25AndAreCleared) {
  struct Case {
    uint32_t flags;
    int32_t decision;
    uint32_t left;
    const char* log;
  };
  const Case cases[] = {{1, 17, 0, "ClearFlags(1)"}, {2, 25, 0, "ClearFlags(2)"}, {3, 17, 2, "ClearFlags(1)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    while (R()->GetState() != CMWindowCommandMenuRep::kWheel) menu_->Input();
    Step(kPadConfirm);
    MenuWindowStandIn& s = GetMenuWindowStandIn();
    s.openLeft = 0;
    s.flags = c.flags;
    s.log.Clear();
    EXPECT_EQ(menu_->Input(), 25);
    EXPECT_EQ(menu_->Update(), c.decision);
    EXPECT_EQ(s.flags, c.left);
    EXPECT_EQ(s.log.Take(), c.log);
    EXPECT_EQ(R()->GetState(), CMWindowCommandMenuRep::kGroup);
    s.flags = 0;
    menu_->Input();
    EXPECT_EQ(menu_->Update(), 0) << "the next Input clears the decision";
  }
}

TEST_F(CommandMenu, CancelOrStartGivesOneForOneStepOnly) {
  for (uint16_t button : {uint16_t(kPadCancel), uint16_t(kPadStart)}) {
    SCOPED_TRACE(button);
    EXPECT_EQ(Step(), 0);
    Press(button);
    EXPECT_EQ(menu_->Input(), 2);
    Release();
    EXPECT_EQ(LastSe(), 370);
    EXPECT_EQ(menu_->Update(), 1);
    EXPECT_EQ(menu_->Update(), 1) << "until the next Input";
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(R()->GetState(), CMWindowCommandMenuRep::kWheel);
  }
}

TEST_F(CommandMenu, OpenPlaysItsSoundAndCoversTheFieldAndCloseUncovers) {
  EXPECT_FALSE(menu_->IsFaderActive());
  menu_->Open();
  EXPECT_EQ(LastSe(), 374);
  EXPECT_TRUE(menu_->IsFaderActive());
  EXPECT_FALSE(menu_->IsFaderCovered());
  for (int i = 0; i < 16; ++i) menu_->Update();
  EXPECT_TRUE(menu_->IsFaderCovered());
  EXPECT_EQ(GetRegisteredButtonGuide(), R()->GetGuide()) << "the wheel's guide is the registered one";
  EXPECT_EQ(R()->GetGuide()->GetShownCount(), 2);
  const int32_t ids[] = {0};
  menu_->SetGuideEntries(ids, 1);
  menu_->Update();
  EXPECT_EQ(R()->GetGuide()->GetShownCount(), 1);
  for (int i = 0; i < 90; ++i) menu_->Update();
  menu_->Close();
  for (int i = 0; i < 60; ++i) menu_->Update();
  EXPECT_FALSE(menu_->IsFaderActive());
  EXPECT_NEAR(R()->GetHeader()->GetY(), -40.0f, 1.0f);
  const CMWindowSpinPart* c0 = R()->GetCircle(0);
  EXPECT_FLOAT_EQ(c0->GetX(), 656.0f - 196.0f);
  EXPECT_FLOAT_EQ(c0->GetY(), 483.0f - 196.0f);
  menu_->HideHeader();
  menu_->ShowHeader();
  for (int i = 0; i < 60; ++i) menu_->Update();
  EXPECT_NEAR(R()->GetHeader()->GetY(), 10.0f, 1.0f);
  delete menu_;
  menu_ = nullptr;
  EXPECT_EQ(GetRegisteredButtonGuide(), nullptr) << "a deleted menu leaves no guide behind";
}

// After the opening: the front plate in its colour with its white label, the
// header bar, the circles behind the plates on the right, black elsewhere.
TEST_F(CommandMenu, RendersTheWheelAfterItsOpening) {
  menu_->Open();
  for (int i = 0; i < 90; ++i) menu_->Update();
  EXPECT_NEAR(R()->GetPlate(0)->GetX(), -29.0f, 1.0f);
  uitest::RenderFrame([&](VtgPacket* p) { menu_->Draw(p); });
  // Plate 0 at (-29, 135): rows 136..176; its label (part 2, 121 wide) at x 59, y 10.
  const int plateX = static_cast<int>(R()->GetPlate(0)->GetX()) + 1;
  EXPECT_EQ(uitest::Pixel(plateX + 40, 140) & 0xFFFFFF, 0x804040u) << "plate (64, 64, 128)";
  EXPECT_EQ(uitest::Pixel(plateX + 59 + 60, 155) & 0xFFFFFF, 0xFFFFFFu) << "label";
  EXPECT_EQ(uitest::Pixel(100, 14) & 0xFFFFFF, 0x7F4040u) << "header (64, 64, 127)";
  EXPECT_EQ(uitest::Pixel(100, 40) & 0xFFFFFF, 0x7F4040u) << "header part 27 below it";
  // Pixels are stored blue, green, red from the top.
  EXPECT_EQ(uitest::Pixel(400, 227) & 0xFFFFFF, 0x43592Cu) << "circle 2 (44, 89, 67) at the centre, on top";
  EXPECT_EQ(uitest::Pixel(300, 250) & 0xFFFFFF, 0x7F4040u) << "left footer";
  EXPECT_EQ(uitest::Pixel(190, 5) & 0xFFFFFF, 0u) << "the covered field";
}

#ifdef VOSK_SAMPLE_FILES
// With the sample disc's menu pictures: each part in its record's colours
// under the menu's own, blue, green, red from the top of each pixel.
TEST_F(CommandMenu, RendersTheSamplePicturesAfterItsOpening) {
  std::vector<uint8_t> pack;
  std::string error;
  ASSERT_TRUE(writers::ReadWholeFile(VOSK_SAMPLE_FILES "/dvdtest/MainMenu_usa.tex", &pack, &error)) << error;
  delete menu_;
  CMWindowMng::Destroy();
  uitest::TheWorld().Write("dvdtest/MainMenu_usa.tex", pack);
  CMWindowMng::Create(CMWindowMng::kMenu);
  menu_ = new CMWindowCommandMenu;
  menu_->Open();
  for (int i = 0; i < 90; ++i) menu_->Update();
  uitest::RenderFrame([&](VtgPacket* p) { menu_->Draw(p); });
  struct Probe {
    const char* what;
    int x, y;
    int r, g, b;  // the picture's fill times the window's colour
  };
  const Probe probes[] = {
      // Plate 0 in front at (-29, 135): fill (40, 60, 120) times (64, 64, 128).
      {"plate", -28 + 50, 136 + 5, 40 * 64 / 255, 60 * 64 / 255, 120 * 128 / 255},
      // Its label (part 2, "STATUS") at (59, 10) on it, white: fill (48, 64, 96).
      {"label", -28 + 59 + 110, 136 + 10 + 12, 48, 64, 96},
      // The header, part 13 stretched to 480, fill (26, 40, 80) times (64, 64, 127).
      {"header", 282, 21, 26 * 64 / 255, 40 * 64 / 255, 80 * 127 / 255},
  };
  for (const Probe& p : probes) {
    const uint32_t px = uitest::Pixel(p.x, p.y);
    const int r = px & 0xFF, g = px >> 8 & 0xFF, b = px >> 16 & 0xFF;
    EXPECT_LE(std::abs(r - p.r) + std::abs(g - p.g) + std::abs(b - p.b), 4)
        << p.what << " at " << p.x << ", " << p.y << ": " << r << ", " << g << ", " << b;
  }
  EXPECT_EQ(uitest::Pixel(190, 5) & 0xFFFFFF, 0u) << "the covered field";
}
#endif

}  // namespace
