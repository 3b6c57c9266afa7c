// The sample disc's sleeping beast seen through its own camera, drawn by the
// graphics engine: a glow on the camera's look point lands in the middle of
// the picture, and a wall between the look point and the wanted camera
// point swings the eye up at the same distance, so the beast is seen from
// above, higher in the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByaFixture.h"
#include "EnemyView.h"
#include "graphics/CMTexRegistry.h"
#include "particles/CTParticle.h"
#include "particles/ParticleSpawn.h"
#include "platform/ge/GeImage.h"
#include "tests/common/SamplePack.h"
#include "tests/particles/ParticleFixture.h"
#include "tests/vtg/VtgDrawFixture.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

using enemies::CTBossBya;
using enemies_test::ByaFight;

class ByaRender : public ptest::Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    AddTexture("white", 32, 32);
    std::vector<const char*> names(8, "absent");
    names[kMarkerSet] = "white";
    mng = Make(512, Names(names), int32_t(names.size()));
  }

  // The beast, and the particles alive, drawn over black from the eye along
  // the direction.
  ge::Image Shoot(CTBossBya& bya, const VtgVector& from, const VtgVector& dir) {
    drawtest::Frame frame{mem};
    enemies_test::LookFrom(frame, from, dir);
    CMTextureMng* textures = CMTextureMng::Get();
    VtgContext__SetTextureTable(frame.ctx, textures->GetEntry(0), textures->GetCount());
    bya.DrawOpaque(frame.packet);
    for (int32_t pass = 0; pass <= 4; ++pass) mng->Draw3D(frame.packet, pass);
    return frame.Render(0xFF000000);
  }

  struct Spot {
    int pixels = 0;
    float x = 0, y = 0;  // the centre of the pixels, in pixel units
  };
  // The pixels that pass the test, and where their middle is.
  template <class Pass>
  static Spot Find(const ge::Image& img, Pass pass) {
    Spot s;
    double sx = 0, sy = 0;
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t x = 0; x < img.width; ++x)
        if (pass(x, y)) ++s.pixels, sx += x + 0.5, sy += y + 0.5;
    if (s.pixels) s.x = float(sx / s.pixels), s.y = float(sy / s.pixels);
    return s;
  }
  static const uint8_t* At(const ge::Image& img, uint32_t x, uint32_t y) {
    return &img.rgba[(size_t(y) * img.width + x) * 4];
  }

  static constexpr uint16_t kMarkerSet = 1;
  const testutil::SamplePack pack{VOSK_SAMPLE_FILES, "char/bya.lzs"};
  CMParticleMngImp* mng = nullptr;
  getest::Guest mem;
};

TEST_F(ByaRender, TheLookPointIsMidPictureAndAWallSwingsTheCameraUp) {
  ASSERT_TRUE(pack.package);
  auto* model = static_cast<VtgModelFile*>(pack.Find("bya_01.vtr"));
  ASSERT_NE(model, nullptr);
  constexpr float kWallZ = -230.0f;  // between the look point and the wanted camera point
  Spot beast[2];
  VtgVector eyes[2], look{};
  for (bool wall : {false, true}) {
    SCOPED_TRACE(wall ? "wall" : "open");
    // Beyond waking range, so both stand still the whole minute.
    ByaFight f({0, 0, -200, 0}, model, pack.package.get(), 0.1f);
    f.map.wall = wall;
    f.map.wallZ = kWallZ;
    f.flags.camera = true;
    f.Frames(60);
    ASSERT_EQ(f.bya->state, CTBossBya::kAsleep);
    KillParticlesOfKind(4);  // the ground shadow: the picture keeps the body alone
    mng->Update();
    const VtgVector from = f.world.cameraEye, dir = f.world.cameraDir;
    eyes[wall] = from, look = f.bya->m_vLook;
    EXPECT_LT(from.z, kWallZ) << "the distance is kept, so the eye stays beyond the wall";

    const ge::Image plain = Shoot(*f.bya, from, dir);
    // A white glow following the look point, drawn in a second picture.
    eye = from, viewDirection = dir;
    CTParticle* glow = SpawnFollowingParticle(55, kMarkerSet, &f.bya->m_vLook, &f.bya->m_vLook);
    ASSERT_NE(glow, nullptr);
    mng->Update(), mng->Update();  // started, then on its point
    glow->m_vColor = {1, 1, 1, 1};
    const ge::Image marked = Shoot(*f.bya, from, dir);
    if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES"))
      ge::WritePng(std::string(dir) + (wall ? "/bya-wall.png" : "/bya-open.png"), marked, nullptr);

    const Spot marker = Find(marked, [&](uint32_t x, uint32_t y) {
      const uint8_t *a = At(plain, x, y), *b = At(marked, x, y);
      return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    });
    ASSERT_GT(marker.pixels, 4) << "the glow is drawn";
    EXPECT_NEAR(marker.x, 0.5f * float(plain.width), 2.0f);
    EXPECT_NEAR(marker.y, 0.5f * float(plain.height), 2.0f);

    beast[wall] = Find(plain, [&](uint32_t x, uint32_t y) {
      const uint8_t* c = At(plain, x, y);
      return c[0] || c[1] || c[2];
    });
    ASSERT_GT(beast[wall].pixels, 100) << "the beast is drawn";
    EXPECT_NEAR(beast[wall].x, 0.5f * float(plain.width), 3.0f) << "straight ahead of the camera";
    EXPECT_LT(beast[wall].y, 0.5f * float(plain.height)) << "above the look point, which lies toward the player";
    KillParticlesOfKind(55);
    mng->Update();
  }
  auto reach = [&](const VtgVector& e) { return std::hypot(e.x - look.x, e.y - look.y, e.z - look.z); };
  EXPECT_NEAR(reach(eyes[1]), reach(eyes[0]), 0.05f) << "the same distance from the look point";
  EXPECT_LT(eyes[1].y, eyes[0].y - 5.0f) << "higher (y down)";
  EXPECT_LT(beast[1].y, beast[0].y - 10.0f) << "seen from above, the beast sits higher in the picture";
}

}  // namespace

#endif
