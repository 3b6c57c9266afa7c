// The field drawn through whole frames by the host engine: a coloured box
// placed as a background object shows where WorldToScreen says it is, and
// one carried 16 above the walking player stays in the middle of the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "enemies/bosses/CTBossBankou.h"
#include "field/CMCameraMngImp.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTObj.h"
#include "field/MainMap.h"
#include "graphics/CMDisplayMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "iface/CTValObj.h"
#include "math/MathUtil.h"
#include "platform/Time.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeUtil.h"
#include "tests/common/FreeDisplay.h"
#include "tests/field/StillObj.h"
#include "tests/field/SyntheticRoom.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

// A wire box of green lines around its position, drawn with the pass's camera.
class Box : public StillObj {
 public:
  explicit Box(const VtgVector& at) : StillObj(at) {}
  void DrawOpaque(VtgPacket* packet) override {
    CMDebugLineList lines;
    for (float d = -2.0f; d <= 2.0f; d += 0.25f) {
      const VtgVector a{position.x - 2.0f, position.y + d, position.z, 1},
          b{position.x + 2.0f, position.y + d, position.z, 1};
      lines.AddLine(&a, &b, 0xFF00FF00u);
    }
    lines.Draw(packet);
  }
};

// The box carried at the point the camera follows: 16 above player 1.
class Marker final : public Box {
 public:
  Marker() : Box({0, 0, 0, 1}) {}
  int32_t Update() override {
    if (CTPlayer* player = GetPlayer()) position = *player->GetPosition(), position.y -= 16.0f;
    return 0;
  }
};

// The bounds of the green pixels of the frame just drawn; maxX < 0 for none.
struct Green {
  int32_t minX = 480, maxX = -1, minY = 272, maxY = -1;
  uint64_t hash = 14695981039346656037ull;  // of the whole frame
};
Green ReadGreen() {
  Green g;
  ge::Image img;
  if (!ge::ReadFrame(GeuDrawBufferOffset(), kFrameBufferWidth, 3, 480, 272, false, img)) return g;
  for (uint8_t b : img.rgba) g.hash = (g.hash ^ b) * 1099511628211ull;
  for (int32_t y = 0; y < 272; ++y)
    for (int32_t x = 0; x < 480; ++x)
      if (const uint8_t* px = &img.rgba[size_t(y * 480 + x) * 4]; px[1] > 128 && px[0] < 128 && px[2] < 128) {
        g.minX = std::min(g.minX, x), g.maxX = std::max(g.maxX, x);
        g.minY = std::min(g.minY, y), g.maxY = std::max(g.maxY, y);
      }
  return g;
}

VtgVector g_heard{};
void Hear(const VtgVector& at) { g_heard = at; }

class FieldScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = testutil::StartFreeDisplay();
    BindListenerSink(Hear);
  }
  void TearDown() override {
    BindListenerSink(nullptr);
    DestroyDisplayMng();
  }
  // A field whose eye stands at the origin looking along +z.
  static COFieldProcImp* LookingAlongZ(CMMapDataImp* holder) {
    COFieldProcImp* field = field::CreateField(0, holder);
    field->eye = {0, 0, 0, 1};
    field->viewDirection = {0, 0, 1, 0};
    VtgMath__MtxLookDir(&field->viewMatrix, &field->eye, &field->viewDirection, &field->upVector);
    return field;
  }
  void DrawFrame(COFieldProcImp* field) {
    VtgContext__BeginFrame(ctx_);
    field->Draw(ctx_);
    VtgContext__EndFrame(ctx_);
    GetDisplayMng()->EndFrame();
    GetDisplayMng()->BeginFrame(ctx_);
  }
  // The stand-in player walks 200 units across the synthetic room under the
  // map load's three key points, the field's step moving the camera and every
  // frame drawn; the frames of the last step of each ten are returned.
  std::vector<Green> WalkDrawn() {
    std::vector<Green> frames;
    room::Room shape = room::MakeRoom();
    room::RoomFile file(shape.desc);
    CMMapDataImp holder;
    holder.GetFieldPosition()->mapNo = 10;  // no phase pack, no gimmicks
    COFieldProcImp* field = field::CreateField(0, &holder);
    auto* walls = new CTHitObj;
    walls->SetModel(nullptr, 14, file.file(), 1.0f, nullptr, nullptr);
    field->hitList.Append(walls);
    CMCameraMng* cameras = CMCameraMng::Get();
    cameras->AddKeyPoint(0, 0, 0, {-100, -105, -250, 1}, {100, -108, -200, 1});
    cameras->AddKeyPoint(0, 0, 0, {500, -15, -200, 1}, {5000, -15, -200, 1});
    cameras->AddKeyPoint(0, 0, 0, {2500, -8, -750, 1}, {4500, -8, -750, 1});
    field->GetBackgroundList()->Append(new Marker);
    VtgVector* player = GetPlayer()->GetPosition();
    *player = {-100.0f, 0.0f, -20.0f, 1.0f};
    for (int step = 0; step < 200 + 300; ++step) {
      if (step < 200) player->x += 1.0f;
      field->Exec();
      DrawFrame(field);
      if (step % 10 == 9) frames.push_back(ReadGreen());
    }
    const VtgVector at = *player;
    heard_ = g_heard;
    reach_ = std::hypot(field->eye.x - at.x, field->eye.y - (at.y - 16.0f), field->eye.z - at.z);
    delete field;
    return frames;
  }
  VtgContext* ctx_ = nullptr;
  float reach_ = 0.0f;  // the field's eye from the followed point after the walk
  VtgVector heard_{};   // where the listener was put last
};

TEST_F(FieldScreen, ThePlayerWalkingAcrossTheRoomStaysInTheMiddleOfTheView) {
  const std::vector<Green> a = WalkDrawn(), b = WalkDrawn();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].hash, b[i].hash) << "frame of step " << i * 10 + 9;
  const Green& settled = a.back();
  ASSERT_GE(settled.maxX, 0) << "the followed point is out of view";
  const float dx = 0.5f * float(settled.minX + settled.maxX) - 240.0f;
  const float dy = 0.5f * float(settled.minY + settled.maxY) - 136.0f;
  EXPECT_LT(std::hypot(dx, dy), 40.0f) << dx << ", " << dy;
  EXPECT_NEAR(reach_, 100.0f, 1.0f) << "the field's eye stands at the camera's reach";
  // The listener follows the look-at point: 16 above the player at x 100.
  EXPECT_NEAR(heard_.x, 100.0f, 2.5f);
  EXPECT_NEAR(heard_.y, -16.0f, 2.5f);
  EXPECT_NEAR(heard_.z, -20.0f, 2.5f);
}

TEST_F(FieldScreen, ABackgroundBoxShowsWhereWorldToScreenSays) {
  {
    CMMapDataImp holder;
    COFieldProcImp* field = LookingAlongZ(&holder);
    const VtgVector at{30.0f, -12.0f, 150.0f, 1};
    field->GetBackgroundList()->Append(new Box(at));
    for (int frame = 0; frame < 2; ++frame) DrawFrame(field);
    int32_t sx = 0, sy = 0;
    field->WorldToScreen(at, &sx, &sy);
    EXPECT_NE(sx, 0);
    const Green g = ReadGreen();
    ASSERT_GE(g.maxX, 0) << "nothing green was drawn";
    EXPECT_NEAR((g.minX + g.maxX) / 2, 240 + sx, 2);
    EXPECT_NEAR((g.minY + g.maxY) / 2, 136 + sy, 2);
    delete field;
  }
}

// The element beast's arena scene on screen: the shaken screen centre moves
// the whole picture up or down by its offset, and with the fog switched off
// the screen behind the map is cleared to the arena's black.
TEST_F(FieldScreen, TheScreenCentreMovesThePictureAndTheArenaClearsToBlack) {
  CMMapDataImp holder;
  COFieldProcImp* field = LookingAlongZ(&holder);
  field->GetBackgroundList()->Append(new Box({0.0f, 0.0f, 150.0f, 1}));
  field->fogRecord = field::MapFogRecord();
  field->fogRecord->color = field->backgroundCurrent = field->backgroundTarget = {0.2f, 0.4f, 0.8f, 1.0f};
  enemies::BankouStage& stage = enemies::FieldBankouStage();
  auto corner = [] {
    ge::Image img;
    EXPECT_TRUE(ge::ReadFrame(GeuDrawBufferOffset(), kFrameBufferWidth, 3, 480, 272, false, img));
    return std::vector<uint8_t>(img.rgba.begin(), img.rgba.begin() + 3);
  };
  for (int frame = 0; frame < 2; ++frame) DrawFrame(field);
  const Green rest = ReadGreen();
  ASSERT_GE(rest.maxX, 0) << "nothing green was drawn";
  const std::vector<uint8_t> fogged = corner();
  EXPECT_GT(fogged[2], 150) << "cleared to the fog's colour";
  struct Case {
    float centreY;
    int32_t shift;  // of the picture, in pixels (y down)
  };
  for (const Case& c : {Case{1912.0f + 6.0f, 6}, Case{1912.0f - 4.0f, -4}, Case{1912.0f, 0}}) {
    SCOPED_TRACE(c.centreY);
    stage.SetScreenCentreY(c.centreY);
    for (int frame = 0; frame < 2; ++frame) DrawFrame(field);
    const Green g = ReadGreen();
    EXPECT_EQ(g.minY - rest.minY, c.shift);
    EXPECT_EQ(g.maxY - rest.maxY, c.shift);
    EXPECT_EQ(g.minX, rest.minX) << "only up and down";
  }
  stage.ShowArena(true);
  for (int frame = 0; frame < 2; ++frame) DrawFrame(field);
  EXPECT_EQ(corner(), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_GE(ReadGreen().maxX, 0) << "the objects still drawn";
  delete field;
}

}  // namespace
