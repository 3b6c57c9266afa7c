// The menu model: lists of techniques, their bounds, the demonstration
// without the window shown, the window's closing and the position wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "actors/CTMenuChar.h"
#include "platform/ge/GeImage.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgCamera.h"

namespace {

using actors::CTMenuModel;

// Every technique is past its cancel time at once, so a list moves on one
// entry a frame; a motion never ends unless asked.
class Model final : public CTMenuModel {
 public:
  Model() : CTMenuModel(nullptr, nullptr, nullptr, nullptr) {}
  float GetMotionPhase() override { return phase; }
  bool IsMotionEnded() override { return ended; }
  float phase = 1.0f;
  bool ended = false;
};

std::unique_ptr<Model> Make() { return std::unique_ptr<Model>(new Model); }

TEST(MenuModel, SetupLeavesItIdleVisibleWithItsFlags) {
  auto m = Make();
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
  EXPECT_EQ(m->hidden, 0);
  EXPECT_EQ(m->rec.flags & actors::kMenuModelFlags, actors::kMenuModelFlags);
  EXPECT_EQ(m->motionListLength, 10);
  EXPECT_EQ(m->leftHandShape, 1);
  m->RestoreHandShapes();
  EXPECT_EQ(m->leftHandShape, 0);
}

TEST(MenuModel, AnEmptyListChangesNothingWhileIdleAndEndsARunningList) {
  auto m = Make();
  const int32_t empty[] = {-1};
  const uint32_t flags = m->rec.flags;
  m->PlayMotionList(empty);
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
  EXPECT_EQ(m->rec.flags, flags);
  const int32_t list[] = {3, 4, -1};
  m->PlayMotionList(list);
  EXPECT_EQ(m->rec.state, actors::kMenuList);
  m->PlayMotionList(empty);
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
  EXPECT_EQ(m->rec.flags & actors::AF_ROOT_MODE, 0x20000000u);
  EXPECT_EQ(m->motion.GetSpeedScaleFlag(), 0);
}

TEST(MenuModel, NoEntryAtOrPastTheLengthOrTheEndIsPlayed) {
  struct Case {
    std::vector<int32_t> list;
    int32_t lastChainStep;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}, 9},  // the eleventh never
      {{7, -1}, 0},                                      // a short list is not read past its end
      {{7, 8, 9, -1}, 2},
  };
  for (const Case& c : cases) {
    auto m = Make();
    m->shown = 1;
    // Exactly the list's entries: a read past them is a fault the sanitizers see.
    std::unique_ptr<int32_t[]> list(new int32_t[c.list.size()]);
    for (size_t i = 0; i < c.list.size(); ++i) list[i] = c.list[i];
    m->PlayMotionList(list.get());
    int32_t last = 0;
    std::vector<int32_t> struck;
    for (int frame = 0; frame < 20; ++frame) {
      m->StateMotionList(m->rec);
      last = std::max<int32_t>(last, m->chainStep);
      if (m->currentTechnique >= 0 && (struck.empty() || struck.back() != m->currentTechnique))
        struck.push_back(m->currentTechnique);
    }
    EXPECT_EQ(last, c.lastChainStep);
    EXPECT_EQ(m->stateStep, m->motionListLength);
    for (int32_t t : struck) {
      EXPECT_TRUE(t >= 0 && t <= 9 && t != 10 && t != 11) << t;
    }
  }
}

TEST(MenuModel, WithTheWindowClosedTheListPlaysWithoutAttackWindows) {
  const int32_t list[] = {2, 3, -1};
  for (uint8_t shown : {0, 1}) {
    auto m = Make();
    m->shown = shown;
    m->phase = 0.0f;  // stays on the first entry
    m->PlayMotionList(list);
    m->StateMotionList(m->rec);
    EXPECT_EQ(m->currentTechnique, shown ? 2 : -1) << int(shown);
    EXPECT_EQ(m->rec.state, actors::kMenuList);
  }
}

TEST(MenuModel, TheWindowClosesSixtyPercentAFrameAndHidesOnTheFirstStepUnderAPixel) {
  auto m = Make();
  m->shown = 1;
  for (int i = 0; i < 30; ++i) m->StepWindow();
  EXPECT_NEAR(m->viewRect[1], 50.0f, 1e-3f);
  EXPECT_NEAR(m->viewRect[3], 214.0f, 1e-3f);
  m->shown = 0;
  int frames = 0;
  while (m->StepWindow()) {
    ++frames;
    ASSERT_LT(frames, 20);
  }
  float y0 = 50.0f, expectedFrames = 0;
  while (true) {
    const float step = (132.0f - y0) * 0.6f;
    y0 += step;
    if (std::fabs(step) < 1.0f) break;
    ++expectedFrames;
  }
  EXPECT_EQ(frames, int(expectedFrames));
  EXPECT_EQ(m->hidden, 1);
  EXPECT_NEAR(m->viewRect[1], y0, 1e-3f);
}

TEST(MenuModel, APositionPastTheWrapComesBackWithTheFocusAndTheTrails) {
  struct Case {
    float x, z, wantX, wantZ;
  };
  for (const Case& c : {Case{-4000.5f, 10.0f, -0.5f, 10.0f}, Case{4000.0f, -4001.0f, 0.0f, -1.0f},
                        Case{3999.0f, 0.0f, 3999.0f, 0.0f}}) {
    auto m = Make();
    const int32_t list[] = {1, -1};
    m->phase = 0.0f;
    m->PlayMotionList(list);
    m->position.x = c.x, m->position.z = c.z;
    m->focus = {c.x, 0, c.z, 0};
    for (int i = 0; i < 8; ++i) m->trailBase[i] = m->trailTip[i] = {c.x, 0, c.z, 0};
    m->StateMotionList(m->rec);
    EXPECT_FLOAT_EQ(m->position.x, c.wantX);
    EXPECT_FLOAT_EQ(m->position.z, c.wantZ);
    EXPECT_FLOAT_EQ(m->focus.x, c.wantX);
    EXPECT_FLOAT_EQ(m->focus.z, c.wantZ);
    for (int i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(m->trailBase[i].x, c.wantX);
      EXPECT_FLOAT_EQ(m->trailTip[i].z, c.wantZ);
    }
  }
}

TEST(MenuModel, TheCameraFollowsTheWindowAndTheFloorFollowsTheModelInWholeTiles) {
  auto m = Make();
  m->viewRect[1] = 50.0f, m->viewRect[3] = 214.0f;
  VtgCameraDesc c{};
  m->FillCamera(&c);
  EXPECT_FLOAT_EQ(c.winX1, 188.0f * 0.0047f * 1.8f);
  EXPECT_FLOAT_EQ(c.winX0, -c.winX1);
  EXPECT_FLOAT_EQ(c.winY1, 164.0f * 0.005f * 1.8f);
  EXPECT_FLOAT_EQ(c.scrX0, 292.0f);
  EXPECT_FLOAT_EQ(c.scrY1, 214.0f);
  EXPECT_FLOAT_EQ(c.offsetX, 1796.0f);
  EXPECT_FLOAT_EQ(c.offsetY, 1904.0f);
  struct Case {
    float px, pz, x, z;
  };
  for (const Case& k : {Case{0, 0, -50, -100}, Case{24.9f, 49.9f, -50, -100}, Case{25.0f, 50.0f, -25, -50},
                        Case{-0.5f, -0.5f, -75, -150}}) {
    m->position.x = k.px, m->position.z = k.pz;
    float x, z;
    m->FloorTile(0, 0, &x, &z);
    EXPECT_FLOAT_EQ(x, k.x) << k.px;
    EXPECT_FLOAT_EQ(z, k.z) << k.pz;
  }
  m->position = {0, 0, 0, 0};
  float x, z;
  m->FloorTile(8, 7, &x, &z);
  EXPECT_FLOAT_EQ(x, 150.0f);
  EXPECT_FLOAT_EQ(z, 250.0f);
}

TEST(MenuModel, TheCameraFocusFollowsThePositionAFifthAFrame) {
  auto m = Make();
  m->position = {10.0f, 0.0f, -20.0f, 0.0f};
  m->rec.rootPos = {10.0f, -9.0f, -20.0f, 1.0f};
  VtgVector eye, look;
  m->StepCamera(&eye, &look);
  EXPECT_FLOAT_EQ(m->focus.x, 2.0f);
  EXPECT_FLOAT_EQ(m->focus.z, -4.0f);
  EXPECT_FLOAT_EQ(look.y, m->focus.y - 8.0f);
  EXPECT_FLOAT_EQ(eye.z, m->focus.z - 80.0f);
}

TEST(MenuModel, TheEndOfTheMotionReturnsToIdle) {
  auto m = Make();
  const int32_t list[] = {1, 2, -1};
  m->phase = 0.0f;
  m->PlayMotionList(list);
  m->ended = true;
  m->StateMotionList(m->rec);
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
}

#ifdef VOSK_SAMPLE_FILES

// Pixels other than the clear colour, and how many of them lie outside the rectangle.
struct Drawn {
  uint32_t inside = 0, outside = 0;
};
Drawn Count(const ge::Image& image, const float rect[4]) {
  Drawn d;
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = 0; x < 480; ++x) {
      const uint8_t* p = &image.rgba[(y * 480 + x) * 4];
      if (p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x30) continue;
      const bool in = x + 1 >= rect[0] && x <= rect[2] + 1 && y + 1 >= rect[1] && y <= rect[3] + 1;
      ++(in ? d.inside : d.outside);
    }
  return d;
}

TEST(MenuModelRender, TheHeroShowsInsideTheOpenWindowAndNothingOnceItIsHidden) {
  const testutil::SamplePack resident(VOSK_SAMPLE_FILES, "joutyu01_usa.lzs");
  ASSERT_TRUE(resident.package);
  auto* hero = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
  ASSERT_NE(hero, nullptr);
  VtgModelFile__BindTextures(hero, nullptr, 0);
  std::unique_ptr<CTMenuModel> m(new CTMenuModel("sin_00.vtr", "sin", resident.package.get(), nullptr));
  ASSERT_EQ(m->model, hero);
  m->shown = 1;
  for (int i = 0; i < 30; ++i) m->StepWindow(), m->Update();
  ge::Image open;
  {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    m->Draw(frame.ctx, 1.0f);
    open = frame.Render();
  }
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) ge::WritePng(std::string(dir) + "/menu.png", open, nullptr);
  const Drawn shown = Count(open, m->viewRect);
  EXPECT_GT(shown.inside, 100u);
  EXPECT_EQ(shown.outside, 0u);
  m->shown = 0;
  for (int i = 0; i < 10; ++i) m->StepWindow();
  ASSERT_EQ(m->hidden, 1);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  m->Draw(frame.ctx, 1.0f);
  const float all[4] = {0, 0, 480, 272};
  EXPECT_EQ(Count(frame.Render(), all).inside, 0u);
}

#endif

}  // namespace
