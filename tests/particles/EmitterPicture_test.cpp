// An emitter's particles on screen: a disc of additive billboards facing the
// camera that turn from red to blue, and KillAll clearing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ParticleFixture.h"
#include "core/Random.h"
#include "particles/CTEffectEmitter.h"
#include "tests/common/KnownRandom.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"
#include "tools/writers/EmitterWriter.h"

namespace {

using writers::EmitterKeyData;
using writers::EmitterWriter;

constexpr uint32_t kBackground = 0xFF202020;

// The frame camera's eye is the manager's.
class EmitterPicture : public ptest::FrameCameraEye<ptest::Particles> {
 protected:
  void SetUp() override {
    FrameCameraEye::SetUp();
    random_.Put({{0x2545F491u, 0x9E3779B9u, 0x6A09E667u, 0xBB67AE85u}, {5, 6, 7, 8}, 11});
  }
  void TearDown() override { Particles::TearDown(); }

 private:
  testutil::KnownRandom random_;
};

struct Probe {
  int lit = 0, redDominant = 0, blueDominant = 0, litOutside = 0;
  float farthest = 0.0f;  // of the lit pixels inside, from the centre
  float discRadius = 0.0f;
};

// Every pixel: those lit inside the disc's projection (its radius plus half
// a particle) by their dominant colour, and any lit beyond it.
Probe Look(drawtest::Frame& frame, float radius, float particle) {
  float cx = 0, cy = 0, ex = 0, ey = 0;
  EXPECT_TRUE(frame.WorldToPixel({0, 0, 100, 1}, &cx, &cy));
  EXPECT_TRUE(frame.WorldToPixel({radius + particle, 0, 100, 1}, &ex, &ey));
  const float reach = ex - cx + 1.5f;
  Probe p;
  p.discRadius = reach;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      const uint32_t c = getest::Pixel(x, y) & 0xFFFFFF;
      if (c == (kBackground & 0xFFFFFF)) continue;
      const float d = std::hypot(float(x) - cx, float(y) - cy);
      if (d > reach) {
        ++p.litOutside;
        continue;
      }
      p.farthest = std::max(p.farthest, d);
      const int r = int(c & 0xFF), b = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF);
      ++p.lit;
      p.redDominant += r > b && r > g;
      p.blueDominant += b > r && b > g;
    }
  return p;
}

TEST_F(EmitterPicture, ADiscTurnsFromRedToBlueAndKillAllClearsIt) {
  getest::Guest mem;
  CMParticleMngImp* mng = MakeWithPictureUpTo(kEffectTextureBase, "white", 8, 8);
  EmitterWriter w;
  w.header.flags = 0x1 | 0x8 | 0x20;  // interval mode, billboards, additive, shape 0 (the disc)
  w.header.rate = 10.0f;
  w.header.radius = 20.0f;
  w.header.scale = 6.0f;
  w.header.emitterLifetime = 4;  // 2 frames
  w.header.position[2] = 100.0f;
  // The direction turns the disc to face the camera; a velocity factor of 0
  // keeps every particle where it was born.
  w.header.direction[2] = -1.0f;
  w.header.velocityFactor = 0.0f;
  // Dim colours, so that overlapping additive particles never saturate
  // every channel.
  w.Key(67, EmitterKeyData{}.Floats(0, {0.01f, 0, 0, 1}).U16(16, 2));
  w.Key(67, EmitterKeyData{}.Floats(0, {0, 0, 0.01f, 1}).U16(16, 20));
  const std::vector<uint8_t> bytes = w.Bytes();
  CTEmitterRecord record;
  ASSERT_TRUE(ReadEmitterRecord(bytes.data(), bytes.size(), 0, &record, nullptr));
  auto emitter = std::make_unique<CTEffectEmitter>(record.header, record.keys);
  EXPECT_EQ(emitter->LimitsBroken(), 0u);

  for (int f = 1; f <= 20; ++f) {
    emitter->Update();
    mng->Update();
    if (f != 3 && f != 20) continue;
    drawtest::Frame frame{mem};
    mng->Draw3D(frame.packet, 0);
    frame.Render(kBackground);
    const Probe p = Look(frame, 20.0f, 3.0f);
    EXPECT_EQ(emitter->ParticleCount(), 20u);
    EXPECT_GT(p.lit, 200) << f;
    EXPECT_GT(p.farthest, p.discRadius * 0.7f) << f;  // spread over the disc
    EXPECT_EQ(p.litOutside, 0) << f;
    EXPECT_EQ(f == 3 ? p.redDominant : p.blueDominant, p.lit) << f;
  }
  emitter->KillAll();
  mng->Update();
  EXPECT_EQ(mng->Count3D(), 0u);
  drawtest::Frame frame{mem};
  mng->Draw3D(frame.packet, 0);
  frame.Render(kBackground);
  const Probe p = Look(frame, 20.0f, 3.0f);
  EXPECT_EQ(p.lit + p.litOutside, 0);
}

}  // namespace
