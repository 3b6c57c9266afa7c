// The door seals: the large seal's run of keys, its rings' turns and fade,
// the small seal's shared key frame and pulse, and their placement.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CKAnimModel.h"
#include "effects/CTEffectModel.h"
#include "effects/seals/CTEffectHakke.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SealModels.h"

namespace {

const VtgMatrix& Rest(const CKAnimModel* m, int32_t n) {
  return *VtgModelFile__GetRestWorldMatrix(m->GetModel()->GetModel(), uint32_t(n));
}
float Alpha(const CKAnimModel* m, int32_t n) { return m->GetModel()->nodeColour[n].a; }
// The node's turn about z, in whole degrees 0..359.
int32_t TurnZ(const CKAnimModel* m, int32_t n) {
  const VtgMatrix& r = Rest(m, n);
  const float deg = std::atan2(r.col[0].y, r.col[0].x) * 180.0f / 3.14159265f;
  return (int32_t(std::lround(deg)) + 360) % 360;
}

class DoorSeal : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    Start()->SetPackage(models.package.get());
  }
  sealtest::Models models{sealtest::SealModels()};
};

TEST_F(DoorSeal, LargeSealFadesOutAtItsLastKeyWhileDoorsAndPatternSpin) {
  CTEffectHakke seal;
  const CKAnimModel* a = seal.GetSeal();
  const CKAnimModel* b = seal.GetPattern();
  ASSERT_EQ(a->GetNodeCount(), 8);
  const int32_t genbu = a->GetNodeNo("door_genbu_m_3");
  // The last key: 30 frames after the turns' end at 528, then 60 more.
  EXPECT_EQ(a->GetNode(0).keys[106].frame, 528);
  EXPECT_EQ(a->GetNode(0).keys[107].frame, 558);
  EXPECT_EQ(a->GetNode(0).keys[108].frame, 618);
  EXPECT_EQ(b->GetNode(0).keys[2].frame, 558);
  EXPECT_EQ(b->GetNode(0).keys[3].frame, 618);
  for (int32_t f = 1; f <= 40; ++f) seal.Update();
  EXPECT_FLOAT_EQ(Alpha(a, genbu), 1.0f);
  EXPECT_FLOAT_EQ(Alpha(b, 0), 1.0f);
  for (int32_t f = 41; f <= 617; ++f) seal.Update();
  EXPECT_GT(Alpha(a, genbu), 0.0f);
  seal.Update();  // 618
  seal.Update();
  for (int32_t n = 0; n < 8; ++n) EXPECT_FLOAT_EQ(Alpha(a, n), 0.0f) << n;
  EXPECT_FLOAT_EQ(Alpha(b, 0), 0.0f);
  // Stopped at the last key, the doors and the pattern still turn (their
  // turn shows again once keys are applied).
  const VtgMatrix door = a->GetNode(genbu).baseMatrix, pattern = b->GetNode(0).baseMatrix;
  seal.Update();
  EXPECT_FALSE(a->IsPlaying(-1));
  EXPECT_NE(a->GetNode(genbu).baseMatrix.col[0].x, door.col[0].x);
  EXPECT_NE(b->GetNode(0).baseMatrix.col[0].x, pattern.col[0].x);
  EXPECT_FLOAT_EQ(Alpha(a, genbu), 0.0f);
}

TEST_F(DoorSeal, RingsStopAfterEachGroupAndEndWhereTheyBegan) {
  CTEffectHakke seal;
  const CKAnimModel* a = seal.GetSeal();
  const int32_t ring0 = a->GetNodeNo("door_mahoujin_m_0"), ring1 = a->GetNodeNo("door_mahoujin_m_1");
  // Each group's last frame (its pause's end) and the angle it left.
  const struct {
    int32_t frame, angle;
  } stops[] = {{283, 180}, {313, -45}, {338, 135}, {368, 360}, {388, 225},
               {423, 495}, {438, 405}, {463, 225}, {498, 495}, {528, 720}};
  int32_t f = 0;
  for (const auto& s : stops) {
    while (f < s.frame) seal.Update(), ++f;
    EXPECT_EQ(TurnZ(a, ring0), (s.angle % 360 + 360) % 360) << s.frame;
    EXPECT_EQ(TurnZ(a, ring1), TurnZ(a, ring0)) << s.frame;
  }
  EXPECT_FLOAT_EQ(a->GetNode(ring0).keys[108].rotation.z, 720.0f / 360.0f * 2.0f * 3.14159265f);
  while (f < 700) seal.Update(), ++f;
  EXPECT_EQ(TurnZ(a, ring0), 0);
  EXPECT_NEAR(Rest(a, ring0).col[0].x, 1.0f, 1e-5f);
}

TEST_F(DoorSeal, SmallSealsSharedKeyFrameNeverInterpolatesAndThenPulses) {
  CTEffectHakkeMini seal;
  const CKAnimModel* a = seal.GetModelA();
  const int32_t fuda = a->GetNodeNo("door_fuda"), circle = a->GetNodeNo("door_mahoujin");
  for (int32_t f = 1; f <= 20; ++f) seal.Update();
  EXPECT_FLOAT_EQ(Alpha(a, circle), 1.0f);
  EXPECT_FLOAT_EQ(Alpha(a, fuda), 0.0f);
  for (int32_t f = 21; f <= 80; ++f) seal.Update();
  EXPECT_FLOAT_EQ(Alpha(a, fuda), 1.0f);
  seal.Update();  // 81: from key 4 (frame 80) toward key 5 (frame 120, 0.7)
  const float at81 = 1.0f * 39.0f / 40.0f + 0.7f * 1.0f / 40.0f;
  EXPECT_FLOAT_EQ(Alpha(a, fuda), at81);
  EXPECT_FLOAT_EQ(Alpha(seal.GetModelB(), circle), at81);
  for (int32_t f = 82; f <= 120; ++f) seal.Update();
  EXPECT_FLOAT_EQ(Alpha(a, fuda), 0.7f);
  for (int32_t f = 121; f <= 125; ++f) seal.Update();
  EXPECT_FLOAT_EQ(Alpha(a, fuda), 1.0f);
  // The loop goes back to key 4's frame: the same pulse again.
  seal.Update();
  seal.Update();
  EXPECT_FLOAT_EQ(Alpha(a, fuda), at81);
}

TEST_F(DoorSeal, PlacedOnceAtCreationAndSetPositionMovesNothing) {
  const VtgVector at{10, -20, 30, 0};
  CTEffect* large = mng->CreateEffect(143, &at, nullptr);
  CTEffect* small = mng->CreateEffect(144, &at, nullptr);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  auto* l = static_cast<CTEffectHakke*>(large);
  auto* s = static_cast<CTEffectHakkeMini*>(small);
  const struct {
    const CKAnimModel* model;
    VtgVector expected;
  } cases[] = {{l->GetSeal(), {10, -20, 30 - 2100, 0}},
               {l->GetPattern(), {10, -20, 30 - 2100, 0}},
               {s->GetModelA(), {10, -20, 30, 0}},
               {s->GetModelB(), {10, -44, 30, 0}}};
  const VtgVector elsewhere{500, 500, 500, 0};
  large->SetPosition(&elsewhere);
  small->SetPosition(&elsewhere);
  for (int32_t f = 0; f < 3; ++f) mng->Update();
  for (const auto& c : cases) {
    const VtgVector& p = c.model->GetModel()->position;
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
    EXPECT_FLOAT_EQ(p.z, c.expected.z);
  }
  // Neither seal ends by itself; a stop ends both.
  for (int32_t f = 0; f < 700; ++f) mng->Update();
  EXPECT_EQ(mng->CountEffects(), 2u);
  mng->StopKind(143, 0, 0);
  mng->StopKind(144, 0, 0);
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
}

}  // namespace
