// The keyed animation model over a model of named meshes: interpolation,
// the stop and the loop, the spin, turns, the colour clamp, node lookup and
// the bounds of what it takes from the model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/CKAnimModel.h"
#include "effects/CTEffectModel.h"
#include "tests/effects/EffectFixture.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

// Nodes of these names, node i at (i, 0, 0).
struct NamedModel {
  // file points into copy's own bytes, so it is usable as long as copy lives. Relocating must come
  // after the bytes are copied, because it works on the file where it now lies, and before Rest
  // first looks up a matrix.
  explicit NamedModel(const std::vector<std::string>& names) : copy(Write(names)) {
    file = copy.As<VtgModelFile>();
    VtgModelFile__Relocate(file, copy.size);
  }
  static std::vector<uint8_t> Write(const std::vector<std::string>& names) {
    writers::ModelDesc d;
    for (size_t i = 0; i < names.size(); ++i)
      d.nodes.push_back({names[i], -1, writers::Translation(float(i), 0, 0), {}, true});
    return writers::WriteModel(d);
  }
  const VtgMatrix& Rest(uint32_t i) const { return *VtgModelFile__GetRestWorldMatrix(file, i); }
  GuestCopy copy;
  VtgModelFile* file;
};

class AnimModel : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    Start();
  }
  void TearDown() override {
    // Deleting the animation lets go of its model effect, which belongs to the manager, so this
    // happens while the base fixture is still standing.
    anim.reset();
    Effects::TearDown();
  }
  // The returned reference lasts until anim is reset or Load runs again. A refused model is an
  // expectation failure here, so the test carries on and may report more.
  CKAnimModel& Load(NamedModel& m) {
    anim = std::make_unique<CKAnimModel>();
    EXPECT_TRUE(anim->LoadModelEffect(mng->AddModelEffect(m.file, 1)));
    return *anim;
  }
  std::unique_ptr<CKAnimModel> anim;
};

TEST_F(AnimModel, InterpolatesBetweenTheKeysAroundTheFrameAndStopsOnTheLast) {
  NamedModel m({"base", "ring"});
  CKAnimModel& a = Load(m);
  const int32_t n = a.GetNodeNo("ring");
  ASSERT_EQ(n, 1);
  a.ClearKeys(n);
  const int32_t frames[] = {0, 40, 100};
  for (int32_t k = 0; k < 3; ++k) {
    a.SetKeyTime(k, n, frames[k]);
    a.SetKeyPosition(k, n, 0, float(10 * k), 0);
  }
  // Play does not pose the node itself: the first Update after it lands on frame 1, so the nth
  // Update shows frame n.
  a.Play(1, n);
  a.Update();
  // Frame 1 lies between key 0 (frame 0, y 0) and key 1 (frame 40, y 10), so each key is weighted
  // by its distance to the other: 0 x 39/40 + 10 x 1/40 = 0.25.
  EXPECT_FLOAT_EQ(m.Rest(1).col[3].y, 0 * 39.0f / 40 + 10 * 1.0f / 40);
  EXPECT_FLOAT_EQ(m.Rest(1).col[3].x, 1.0f);  // the rest translation kept
  for (int32_t f = 2; f <= 40; ++f) a.Update();
  EXPECT_FLOAT_EQ(m.Rest(1).col[3].y, 10.0f);
  // The 100th update reaches the last key's frame and the node still counts as playing. It takes
  // the 101st to stop it, and the pose stays on the last key.
  for (int32_t f = 41; f <= 100; ++f) a.Update();
  EXPECT_TRUE(a.IsPlaying(n));
  a.Update();
  EXPECT_FLOAT_EQ(m.Rest(1).col[3].y, 20.0f);
  EXPECT_FALSE(a.IsPlaying(n));
  // The other node was never played.
  EXPECT_FLOAT_EQ(m.Rest(0).col[3].y, 0.0f);
}

TEST_F(AnimModel, LoopRestartsAtTheLoopKeysFrameOrAtZero) {
  NamedModel m({"a", "b"});
  CKAnimModel& a = Load(m);
  for (int32_t k = 0; k < 3; ++k) {
    a.SetKeyTime(k, -1, k == 0 ? 0 : k == 1 ? 20 : 50);
    a.SetKeyPosition(k, -1, 0, float(k), 0);
  }
  // The last argument picks the key to restart from: node 0 goes back to key 1's frame, 20, while
  // -1 on node 1 names no key and means frame 0.
  a.SetLoop(0, 1, 1);
  a.SetLoop(1, 1, -1);
  a.Play(1, -1);
  for (int32_t f = 1; f <= 50; ++f) a.Update();
  const float held = m.Rest(0).col[3].y;
  // The 51st update only rewinds the frame counter. The matrix keeps the last key's pose for that
  // update, so the jump shows one update later.
  a.Update();
  EXPECT_EQ(a.GetNode(0).frame, 20);
  EXPECT_EQ(a.GetNode(1).frame, 0);
  EXPECT_FLOAT_EQ(m.Rest(0).col[3].y, held);
  EXPECT_TRUE(a.IsPlaying(-1));
  a.Update();
  EXPECT_EQ(a.GetNode(0).frame, 21);
  // Frame 21 is 1 of the 30 frames from key 1 (frame 20, y 1) to key 2 (frame 50, y 2).
  EXPECT_FLOAT_EQ(m.Rest(0).col[3].y, 1.0f + 1.0f / 30);
}

TEST_F(AnimModel, ASpinTurnsTheNodeButOnlyAKeyWritesIt) {
  NamedModel m({"a"});
  CKAnimModel& a = Load(m);
  a.SetSpin(0, 1, 1, 1, 1, 4, 0, 1, 0);  // a quarter turn about y a frame
  const VtgMatrix before = m.Rest(0);
  a.Update();
  // The spin gathers in the node's base matrix even though nothing is playing; the model's own
  // matrix is compared below to show that it was not touched.
  EXPECT_NEAR(a.GetNode(0).baseMatrix.col[0].z, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(a.GetNode(0).baseMatrix.col[3].x, 0.0f);
  EXPECT_TRUE(VtgMath__MtxEqual(&m.Rest(0), &before));
  a.SetKeyTime(0, 0, 0);
  a.SetKeyTime(1, 0, 1);
  a.Play(1, 0);
  a.Update();
  EXPECT_NEAR(m.Rest(0).col[0].x, -1.0f, 1e-5f);  // two quarter turns
}

TEST_F(AnimModel, TurnsAreKeptWithinOneTurnAndColoursClamped) {
  NamedModel m({"a", "b"});
  CKAnimModel& a = Load(m);
  for (int32_t k : {0, 1}) {
    a.SetKeyTime(k, -1, k);
    a.SetKeyRotation(k, 0, 0, 270, 0);
    a.SetKeyRotation(k, 1, 0, -90, 0);
    a.SetKeyColor(k, 0, 2.5f, 0.5f, 0.5f, 1.2f);
  }
  // Degrees go in and radians are stored, 270 becoming about 4.712. The -90 on node 1 is the same
  // orientation, which the matrix comparison below checks.
  EXPECT_FLOAT_EQ(a.GetNode(0).keys[1].rotation.y, 270.0f / 360 * 2 * 3.14159265f);
  a.Play(1, -1);
  a.Update();
  // Just the 3 x 3 part is compared, since the two nodes rest at different x.
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t r = 0; r < 3; ++r) EXPECT_NEAR(m.Rest(0).at(r, c), m.Rest(1).at(r, c), 1e-5f) << r << c;
  const VtgColor& colour = a.GetModel()->nodeColour[0];
  // Red was set to 2.5 and alpha to 1.2, so the limits differ: 1.99 for a colour channel and 1 for
  // alpha.
  EXPECT_FLOAT_EQ(colour.r, 1.99f);
  EXPECT_FLOAT_EQ(colour.g, 0.5f);
  EXPECT_FLOAT_EQ(colour.b, 0.5f);
  EXPECT_FLOAT_EQ(colour.a, 1.0f);
  EXPECT_EQ(a.GetModel()->colourOverride, 1);
}

TEST_F(AnimModel, AnUnknownNameIsReportedAndAddressesEveryNode) {
  NamedModel m({"a", "b", "c"});
  CKAnimModel& a = Load(m);
  Logged().clear();
  const int32_t n = a.GetNodeNo("missing");
  EXPECT_EQ(n, -1);
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0], "CKAnimModel::Error! GetNodeNo() Unknown [missing]");
  // The -1 from the failed lookup is passed straight on as the node. Setting key 3's frame also
  // fills the later keys up to the last, 149, so keys set in rising order leave no stale frames
  // behind them.
  a.SetKeyTime(3, n, 7);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a.GetNode(i).keys[3].frame, 7) << i;
    EXPECT_EQ(a.GetNode(i).keys[149].frame, 7) << i;
    EXPECT_TRUE(a.GetNode(i).keys[3].used) << i;
  }
  Logged().clear();
  // Valid keys run from 0 to 149. 150 and -2 each log one line and change nothing, so key 149
  // keeps its 7.
  a.SetKeyTime(150, 0, 9);
  a.SetKeyColor(-2, 0, 0, 0, 0, 0);
  EXPECT_EQ(a.GetNode(0).keys[149].frame, 7);
  EXPECT_EQ(Logged().size(), 2u);
}

TEST_F(AnimModel, ABiggerModelDrivesTenNodesAndLongNamesAreCut) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < 12; ++i) names.push_back("mesh" + std::to_string(i));
  names[3] = std::string(60, 'x');
  NamedModel m(names);
  // Cleared before Load because the messages under test are logged while the model is being
  // loaded.
  Logged().clear();
  CKAnimModel& a = Load(m);
  EXPECT_EQ(a.GetNodeCount(), 10);
  EXPECT_EQ(Logged().size(), 2u);
  EXPECT_EQ(std::string(a.GetNode(3).name), std::string(46, 'x'));
  EXPECT_EQ(a.GetNodeNo("mesh9"), 9);
  a.SetKeyTime(0, -1, 0);
  a.SetKeyTime(1, -1, 1);
  a.SetKeyPosition(1, -1, 0, 5, 0);
  a.Play(1, -1);
  a.Update();
  EXPECT_FLOAT_EQ(m.Rest(9).col[3].y, 5.0f);
  // Node 10 is in the file but past the ten driven nodes, so even a key set for -1 leaves it at
  // rest.
  EXPECT_FLOAT_EQ(m.Rest(10).col[3].y, 0.0f);
}

TEST_F(AnimModel, DeletingItLetsTheManagerEndTheModel) {
  NamedModel m({"a"});
  Load(m);
  EXPECT_EQ(mng->CountModels(1), 1u);
  anim.reset();
  // Deletion merely gives the model up; the manager drops it from its count on its next update.
  mng->Update();
  EXPECT_EQ(mng->CountModels(1), 0u);
}

}  // namespace
