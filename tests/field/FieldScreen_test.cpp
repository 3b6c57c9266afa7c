// The field drawn through whole frames by the host engine: a coloured box
// placed as a background object shows where WorldToScreen says it is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTObj.h"
#include "graphics/CMDisplayMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "math/MathUtil.h"
#include "platform/Time.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeUtil.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

// A wire box of green lines around its position, drawn with the pass's camera.
class Box final : public field::CTObj {
 public:
  explicit Box(const VtgVector& at) : field::CTObj(nullptr) { position = at; }
  int32_t Update() override { return 0; }
  void DrawOpaque(VtgPacket* packet) override {
    CMDebugLineList lines;
    for (float d = -2.0f; d <= 2.0f; d += 0.25f) {
      const VtgVector a{position.x - 2.0f, position.y + d, position.z, 1},
          b{position.x + 2.0f, position.y + d, position.z, 1};
      lines.AddLine(&a, &b, 0xFF00FF00u);
    }
    lines.Draw(packet);
  }
  void DrawTranslucent(VtgPacket*) override {}
};

TEST(FieldScreen, ABackgroundBoxShowsWhereWorldToScreenSays) {
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  CreateDisplayMng();
  GetDisplayMng()->Init(0.0f, 0.0f, 0.0f, 0.0f);
  VtgContext* ctx = NewTestContext();
  CMGimMemMngPsp::SetVramMode(0);
  {
    CMMapDataImp holder;
    COFieldProcImp* field = field::CreateField(0, &holder);
    field->eye = {0, 0, 0, 1};
    field->viewDirection = {0, 0, 1, 0};
    VtgMath__MtxLookDir(&field->viewMatrix, &field->eye, &field->viewDirection, &field->upVector);
    const VtgVector at{30.0f, -12.0f, 150.0f, 1};
    field->GetBackgroundList()->Append(new Box(at));
    for (int frame = 0; frame < 2; ++frame) {
      VtgContext__BeginFrame(ctx);
      field->Draw(ctx);
      VtgContext__EndFrame(ctx);
      GetDisplayMng()->EndFrame();
      GetDisplayMng()->BeginFrame(ctx);
    }
    int32_t sx = 0, sy = 0;
    field->WorldToScreen(at, &sx, &sy);
    EXPECT_NE(sx, 0);
    ge::Image img;
    ASSERT_TRUE(ge::ReadFrame(GeuDrawBufferOffset(), kFrameBufferWidth, 3, 480, 272, false, img));
    int32_t minX = 480, maxX = -1, minY = 272, maxY = -1;
    for (int32_t y = 0; y < 272; ++y)
      for (int32_t x = 0; x < 480; ++x)
        if (const uint8_t* px = &img.rgba[size_t(y * 480 + x) * 4]; px[1] > 128 && px[0] < 128 && px[2] < 128) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    ASSERT_GE(maxX, 0) << "nothing green was drawn";
    EXPECT_NEAR((minX + maxX) / 2, 240 + sx, 2);
    EXPECT_NEAR((minY + maxY) / 2, 136 + sy, 2);
    delete field;
  }
  DestroyDisplayMng();
}

}  // namespace
