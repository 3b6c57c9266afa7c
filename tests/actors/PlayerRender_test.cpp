// The sample hero as the player, steered by a scripted pad around the
// synthetic room under the key-point camera: it walks, runs into the wall,
// climbs the slope and stops. Five frames go through the graphics engine:
// the hero is drawn near the middle of the view in each, and it never passes
// the wall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/CTPlayer.h"
#include "core/CMPadMng.h"
#include "field/CMCameraMngImp.h"
#include "field/CTActorHitsImp.h"
#include "platform/ge/GeImage.h"
#include "tests/actors/PadScript.h"
#include "tests/common/SamplePack.h"
#include "tests/field/ActorRoom.h"
#include "tests/field/SyntheticRoom.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace {


using padscript::Hold;
using padscript::PadScript;
using padscript::operator+;

class RoomRay final : public CTCameraRay {
 public:
  int32_t TestCameraRay(const VtgVector& start, const VtgVector& vector, VtgVector* hit) override {
    return FieldTestCameraRay(start, vector, hit);
  }
};

struct Shot {
  ge::Image image;
  VtgVector position;
  int32_t state;
};

// The drawn pixels (not the clear colour) and their mean position.
struct Drawn {
  uint32_t count = 0;
  float x = 0, y = 0;
};
Drawn DrawnPixels(const ge::Image& a) {
  Drawn d;
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = 0; x < 480; ++x) {
      const size_t i = (size_t(y) * 480 + x) * 4;
      if (a.rgba[i] == 0x20 && a.rgba[i + 1] == 0x20 && a.rgba[i + 2] == 0x30) continue;
      ++d.count, d.x += float(x), d.y += float(y);
    }
  if (d.count) d.x /= float(d.count), d.y /= float(d.count);
  return d;
}

TEST(PlayerRender, ThePadWalksAndRunsTheHeroAroundTheRoomUnderTheKeyPointCamera) {
  const testutil::SamplePack resident(VOSK_SAMPLE_FILES, "joutyu01_usa.lzs");
  ASSERT_TRUE(resident.package);
  auto* model = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
  ASSERT_NE(model, nullptr);
  VtgModelFile__BindTextures(model, nullptr, 0);

  room::ActorRoom actorRoom;
  RoomRay ray;
  SetCameraRay(&ray);
  CMCameraMngImp* cameras = CreateCameraMng();
  // One rail along the room's open side: the camera looks toward -z.
  cameras->AddKeyPoint(0, 0, 0, {-60, -30, 70, 1}, {30, -30, 70, 1});
  cameras->keyPointCamera.RequestSnap();

  // Stand, walk east on a light stick, run into the wall, run up the slope
  // (away from the camera), let go. The camera looks toward -z with y down,
  // so the view's left is east.
  PadScript pad(Hold(15, 0) + Hold(25, 0, -70) + Hold(40, kPadLeft) + Hold(18, kPadUp) + Hold(42, 0));
  auto p = std::make_unique<actors::CTPlayer>(model, nullptr, resident.package.get(), "sin", 280, 0x80000001u);
  p->position = {-30, 0, -20, 1};
  p->SetScale(0.1f, 0.1f, 0.1f);
  p->rec.state = actors::kPlayerStand;
  const std::set<int> shotSteps = {12, 35, 75, 92, 140};
  std::vector<Shot> shots;
  std::set<int32_t> states;
  float eastmost = -1e9f;
  for (int step = 1; step <= 140; ++step) {
    pad.Step();
    p->Update();
    cameras->Update(p->position);
    states.insert(p->rec.state);
    eastmost = std::max(eastmost, p->position.x);
    if (!shotSteps.count(step)) continue;
    getest::Guest mem;
    drawtest::Frame frame{mem};
    VtgPacket__SetCamera(frame.packet, VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, cameras->GetViewMatrix()));
    p->DrawOpaque(frame.packet);
    shots.push_back({frame.Render(), p->position, p->rec.state});
  }
  p.reset();
  DestroyCameraMng();
  SetCameraRay(nullptr);
  SetActorHits(nullptr);

  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) {
    for (size_t i = 0; i < shots.size(); ++i)
      ge::WritePng(std::string(dir) + "/player" + std::to_string(i) + ".png", shots[i].image, nullptr);
  }
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0].state, actors::kPlayerStand);
  EXPECT_EQ(shots[1].state, actors::kPlayerWalk) << "a light stick walks";
  EXPECT_EQ(shots[2].state, actors::kPlayerRun);
  EXPECT_TRUE(states.count(actors::kPlayerStop) || states.count(actors::kPlayerRunStop));
  EXPECT_EQ(shots[4].state, actors::kPlayerStand);
  // Against the wall at x 20, less the body's radius; up the slope (y down).
  EXPECT_LE(eastmost, 20.0f - 4.5f + 0.5f);
  EXPECT_NEAR(shots[2].position.x, 20.0f - 4.5f, 1.0f);
  EXPECT_LT(shots[4].position.z, -55.0f);
  EXPECT_GT(shots[4].position.z, -80.0f);
  EXPECT_NEAR(shots[4].position.y, (shots[4].position.z + 50.0f) / 2.0f, 1.0f) << "on the slope";
  for (size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(i);
    const Drawn d = DrawnPixels(shots[i].image);
    EXPECT_GT(d.count, 300u);
    // The camera keeps the hero near the middle of the view.
    EXPECT_LT(std::fabs(d.x - 240.0f), 120.0f);
    EXPECT_LT(std::fabs(d.y - 136.0f), 100.0f);
  }
}

}  // namespace

#endif
