// The sample disc's figures as actors at the game's plain scale: whatever
// the yaw, the toes and the head's look point the way the actor walks, the
// face sits in front of the head and the hair hangs behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/CTFieldNpc.h"
#include "actors/CTNpcTables.h"
#include "actors/CTValObj.h"
#include "field/CTActorHitsImp.h"
#include "math/MathUtil.h"
#include "tests/common/SamplePack.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

// Poses figures from the sample disc through Update and measures in world space whether toes,
// look, eyes and hair lie on the proper side. NodeAt turns a node name into a world point, and
// Along reduces two points and a direction to one signed distance that the tests compare with a
// threshold. Stand is the plain actor of the first test and merely loops motion 0; the second test
// turns a CTFieldNpc instead. Both tests install the field's collision before making actors and
// remove it at the end.
class Stand final : public actors::CTValObj {
 public:
  Stand(VtgModelFile* m, CMPackage* chain, const char* prefix, uint32_t n) : actors::CTValObj(m, chain, prefix, n) {
    rec.state = 102;  // the class's own state, which only stands
    rec.flags &= ~actors::AF_INIT_PENDING;
  }
  // The motion is started on the first call only. Starting it on each update would keep throwing
  // it back to its beginning.
  void RunClassState(actors::ActorRecord&) override {
    if (!started) PlayIndexedMotion(kMotionModeLoop, 0, 1.0f);
    started = true;
  }
  bool started = false;
};

// Multiplies the actor's world matrix by the node's and takes the translation column. A missing
// node gives NAN, and since comparisons with NAN are false, the checks on it fail instead of
// passing by chance.
VtgVector NodeAt(const actors::CTValObj& a, const char* name) {
  const int n = VtgModelFile__FindNodeIndex(a.model, name);
  if (n < 0) return {NAN, NAN, NAN, 0};
  VtgMatrix m;
  VtgMath__MtxMul(&m, &a.world, &a.motion.worldMatrices[n]);
  return m.col[3];
}

// The dot product of the step from one point to the other with dir, which must have length 1 for
// the result to be a distance. From the origin to {3, 0, 4} along {0, 0, 1} it is 4; a negative
// result means behind.
float Along(const VtgVector& from, const VtgVector& to, const VtgVector& dir) {
  return (to.x - from.x) * dir.x + (to.y - from.y) * dir.y + (to.z - from.z) * dir.z;
}

TEST(FigureFacing, EveryFigureFacesWhereItsYawPointsWithItsFaceAheadAndItsHairBehind) {
  struct Figure {
    const char* pack;
    const char* model;
    const char* prefix;
    uint32_t motions;
    bool face;
  } figures[] = {{"joutyu01_usa.lzs", "sin_00.vtr", "sin", 81, false},
                 {"char/sui_ken.lzs", "sui_00.vtr", "sui", 39, false},
                 {"m000.lzs", "ozi_00.vtr", "ozi", 18, true}};
  SetActorHits(GetFieldActorHits());
  for (const Figure& f : figures) {
    const testutil::SamplePack pack(VOSK_SAMPLE_FILES, f.pack);
    auto* model = static_cast<VtgModelFile*>(pack.Find(f.model));
    ASSERT_NE(model, nullptr) << f.model;
    VtgModelFile__BindTextures(model, nullptr, 0);
    for (float yaw : {0.0f, 1.5707964f, -2.4f, 3.1f}) {
      SCOPED_TRACE(std::string(f.model) + " yaw " + std::to_string(yaw));
      Stand a(model, pack.package.get(), f.prefix, f.motions);
      a.SetScale(0.1f, 0.1f, 0.1f);
      a.yaw = yaw;
      for (int i = 0; i < 3; ++i) a.Update();
      ASSERT_NE(a.motion.worldMatrices, nullptr);
      // The heading of a yaw, as the moving states walk it.
      const float h = -1.5707964f - yaw;
      // Yaw 0 gives the heading -pi/2 and so the direction {0, 0, -1}; a yaw of pi/2 gives {-1, 0,
      // 0}.
      const VtgVector ahead{std::cos(h), 0, std::sin(h), 0};
      const VtgVector foot = NodeAt(a, "Bip01 L Foot"), toe = NodeAt(a, "Bip01 L Toe0");
      EXPECT_GT(Along(foot, toe, ahead), 0.8f) << "the toes point ahead";
      VtgMatrix head;
      VtgMath__MtxMul(&head, &a.world, &a.motion.worldMatrices[a.rec.headNode]);
      VtgVector look;
      VtgMath__MtxApplyVec4(&look, &head, &a.lookForward);
      // The head matrix carries the actor's scale of 0.1, so the look vector is not of length 1.
      // Dividing by its length makes the check a cosine: above 0.9 means within about 26 degrees.
      const float length = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
      ASSERT_GT(length, 0.0f);
      EXPECT_GT(Along({0, 0, 0, 0}, look, ahead) / length, 0.9f) << "the head looks ahead";
      if (f.face) {
        const VtgVector neck = NodeAt(a, "Bip01 Head");
        EXPECT_GT(Along(neck, NodeAt(a, "F_eye"), ahead), 0.5f) << "the eyes in front";
        for (const char* tip : {"Bip ponny_A4", "Bip ponny_B4"}) {
          const VtgVector end = NodeAt(a, tip);
          EXPECT_LT(Along(neck, end, ahead), -0.5f) << tip << " behind";
          EXPECT_GT(end.y, NodeAt(a, "Bip ponny_A1").y) << tip << " below its root (y down)";
        }
      }
    }
  }
  SetActorHits(nullptr);
}

// A townsperson told to turn to a point (as a talk or a script does) ends
// with its eyes toward it.
TEST(FigureFacing, ATownspersonThatTurnsToAPointFacesIt) {
  SetActorHits(GetFieldActorHits());
  const testutil::SamplePack pack(VOSK_SAMPLE_FILES, "m000.lzs");
  auto* model = static_cast<VtgModelFile*>(pack.Find("ozi_00.vtr"));
  ASSERT_NE(model, nullptr);
  VtgModelFile__BindTextures(model, nullptr, 0);
  for (const VtgVector to : {VtgVector{40, 0, 30, 1}, VtgVector{-25, 0, -5, 1}, VtgVector{3, 0, -60, 1}}) {
    SCOPED_TRACE(std::to_string(to.x) + "," + std::to_string(to.z));
    actors::NpcDesc townsperson;
    ASSERT_TRUE(actors::DecodeNpcId(145, &townsperson));
    actors::CTFieldNpc npc(model, nullptr, pack.package.get(), townsperson.prefix, townsperson.count,
                           townsperson.motionTable);
    npc.SetScale(0.1f, 0.1f, 0.1f);
    // Yaw and target yaw start out equal so that no turn is under way before the action is given.
    npc.yaw = npc.targetYaw = 1.5707964f;
    npc.Update();
    const VtgVector target = to;
    npc.SetAction(2u, &target);
    for (int i = 0; i < 90; ++i) npc.Update();
    // The walking rule solved for yaw: a point at {40, 0, 30} seen from the origin has heading
    // 0.644, so the goal is about -2.214.
    const float goal = -1.5707964f - std::atan2(target.z - npc.position.z, target.x - npc.position.x);
    // Compared as an angle difference, because two yaws a full turn apart face the same way.
    EXPECT_NEAR(GetAngleDelta(npc.yaw, goal), 0.0f, 0.05f) << "turned";
    const VtgVector head = NodeAt(npc, "Bip01 Head"), eyes = NodeAt(npc, "F_eye");
    // The direction is taken on the ground from the head rather than from the actor's position, as
    // the eyes and hair are measured from the head too. It is divided by d, hence the check that d
    // is not zero.
    const float dx = target.x - head.x, dz = target.z - head.z, d = std::hypot(dx, dz);
    ASSERT_GT(d, 0.0f);
    const VtgVector toward{dx / d, 0, dz / d, 0};
    EXPECT_GT(Along(head, eyes, toward), 0.5f) << "the eyes toward the point";
    EXPECT_LT(Along(head, NodeAt(npc, "Bip ponny_A4"), toward), 0.0f) << "the hair away from it";
  }
  SetActorHits(nullptr);
}

}  // namespace

#endif
