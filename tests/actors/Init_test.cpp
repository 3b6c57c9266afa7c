// What the common init hangs off an actor: shadows and hand particles and
// their end, the hand shapes and body nodes, the motion selectors, the lean,
// the root motion added to a move, the sword props in the hand.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "rules/CTCharStatus.h"
#include "tests/vtg/VtgFileFixture.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"

namespace {

using namespace actors;

// Runs actors against a recording particle spawner and small models of named nodes, then reads
// back what their set-up, updates and destruction did. Record stores each request in g_made and
// lends the actor a flag word there, so a test can watch the actor lay a particle down or end it.
// Actor notes the order in which its hook and its state run, and Figure supplies nodes whose
// visibility can be read. The fixture installs the spawner before a test makes its actors and
// resets the shared hooks afterwards.
struct Made {
  CTParticleRequest request;
  uint32_t word = 1;
};
std::deque<Made> g_made;  // stable addresses for the flag words

// The address handed back is that of the stored copy's word, so what the actor writes later shows
// up in g_made. The word starts at 1, and the tests read its lowest bit as the particle being
// alive. A request may come without a place for the address.
bool Record(const CTParticleRequest& p) {
  g_made.push_back({p, 1});
  if (p.flagWord) *p.flagWord = &g_made.back().word;
  return true;
}

class Init : public ::testing::Test {
 protected:
  void SetUp() override {
    g_made.clear();
    SetParticleSpawner(Record);
    SetMenuModelSwitch(false);
  }
  // Also resets the map and input queries that only one test sets, so nothing carries over even
  // when an assertion ends that test early.
  void TearDown() override {
    SetParticleSpawner(nullptr);
    SetMenuModelSwitch(false);
    SetMapNumberQuery(nullptr);
    SetPlayerInputLockQuery(nullptr);
  }
};

// State 102 hands the update to RunClassState, which merely logs itself. Without a model the actor
// can still be updated, as several tests do.
class Actor : public actors::CTValObj {
 public:
  explicit Actor(VtgModelFile* m = nullptr) : actors::CTValObj(m, nullptr, nullptr, 0) { rec.state = 102; }
  void RunClassState(ActorRecord&) override { order += "state "; }
  // The camera at the origin.
  bool GetCameraPosition(VtgVector* eye) override {
    *eye = {0, 0, 0, 1};
    return true;
  }
  void Before(ActorRecord&) { order += "hook "; }
  std::string order;
};

// A figure of named nodes, each with its own draw-attribute record.
struct Figure {
  explicit Figure(const std::vector<std::string>& names) : copy(writers::WriteModel(Desc(names))) {
    VtgModelFile__Relocate(copy.As<VtgModelFile>(), copy.size);
  }
  // Starts from the sample model and replaces its nodes. The first name becomes the root and the
  // others its children, so a name's place in the list is the node index the tests expect.
  static writers::ModelDesc Desc(const std::vector<std::string>& names) {
    writers::ModelDesc d = SampleModel();
    d.nodes.clear();
    for (size_t i = 0; i < names.size(); ++i) {
      writers::NodeDesc n{names[i], int16_t(i == 0 ? -1 : 0), writers::Translation(0, 0, 0), {}};
      n.attributes = true;
      d.nodes.push_back(n);
    }
    return d;
  }
  VtgModelFile* model() const { return copy.As<VtgModelFile>(); }
  GuestCopy copy;
};

// Reads the flag straight from the node's attribute record, so the node must have been written
// with one, as Figure does for its nodes.
uint8_t Visible(VtgModelFile* m, int node) {
  VtgChunk* a = VtgNode__GetAttributes(VtgModel__GetNode(&m->root, uint32_t(node)));
  return reinterpret_cast<const VtgNodeAttributes*>(VtgChunk__GetData(a))->visible;
}

TEST_F(Init, ShadowsFollowTheCalvesThatExistAndTheBodyUnlessTheMenuShowsModels) {
  const Figure both({"Bip01", "Bip01 L Calf", "Bip01 R Calf"});
  const Figure left({"Bip01", "Bip01 L Calf"});
  const struct {
    VtgModelFile* model;
    bool menu;
    size_t shadows;
  } cases[] = {{both.model(), false, 3},
               {left.model(), false, 2},
               {nullptr, false, 1},
               {both.model(), true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shadows);
    g_made.clear();
    SetMenuModelSwitch(c.menu);
    Actor a(c.model);
    ASSERT_EQ(g_made.size(), c.shadows);
    for (const Made& m : g_made) {
      EXPECT_EQ(m.request.kind, 4);
      EXPECT_EQ(m.request.textureSet, 1);
      EXPECT_EQ(m.request.followAlpha, &a.alpha);
    }
    if (c.shadows > 0) {
      // The requests come in the order left calf, right calf, body, so the body's shadow is the
      // last one however many calves exist.
      const CTParticleRequest& body = g_made.back().request;
      EXPECT_EQ(body.follow, &a.position);
      EXPECT_FLOAT_EQ(body.size.x, 9.0f);
      EXPECT_FLOAT_EQ(body.size.z, 14.0f);
      EXPECT_FLOAT_EQ(body.parameter.value_or(0.0f), 0.7f);
    }
    // With a single shadow the front entry is the body's, so the calf checks depend on the count.
    if (c.shadows > 1) {
      EXPECT_EQ(g_made.front().request.follow, &a.leftCalfPos);
    }
    if (c.shadows > 2) {
      EXPECT_EQ(g_made[1].request.follow, &a.rightCalfPos);
    }
  }
  // The last case left the menu switch on, so finding it off here shows that the lighting set-up
  // cleared it.
  InitCharacterLighting();
  EXPECT_FALSE(MenuModelSwitch()) << "the field's lighting set-up ends the menu's models";
}

TEST_F(Init, TheDestructorKillsTheShadowsAndTheHandParticles) {
  const Figure fig({"Bip01", "Bip01 L Calf", "Bip01 R Calf", "Bip01 L Hand", "Bip01 R ForeArm"});
  {
    // The inner block ends the actor while the model and the recorded words live on, so that the
    // words can be checked after the destructor.
    Actor a(fig.model());
    a.InitHandBones();
    ASSERT_EQ(g_made.size(), 5u);
    EXPECT_EQ(g_made[3].request.kind, 48);
    EXPECT_EQ(g_made[3].request.textureSet, 28);
    // The hand particles follow the fields named for the feet. The first three requests are the
    // shadows, which puts these two at places 3 and 4.
    EXPECT_EQ(g_made[3].request.follow, &a.rec.leftFootPos);
    EXPECT_EQ(g_made[4].request.follow, &a.rec.rightFootPos);
    // Entries are node indices from the list above: the left hand is node 3 and the right forearm
    // node 4. A bone the model lacks is stored as -1.
    EXPECT_EQ(a.handBones[0], 3);
    EXPECT_EQ(a.handBones[1], -1);
    EXPECT_EQ(a.handBones[3], 4);
    for (const Made& m : g_made) EXPECT_EQ(m.word & 1u, 1u);
  }
  for (const Made& m : g_made) EXPECT_EQ(m.word & 1u, 0u) << m.request.kind;
}

TEST_F(Init, ShadowsLieOnTheGroundOnlyWhileTheActorIsShownAndInView) {
  Actor a;
  ASSERT_EQ(g_made.size(), 1u);
  uint32_t& word = g_made[0].word;
  const struct {
    uint8_t hidden;
    bool culled;
    bool laid;
  } cases[] = {{0, false, true}, {1, false, false}, {0, true, false}, {0, false, true}};
  // The first case comes back at the end to show that bit 0x4000 is set again once the actor
  // reappears. Bit 0 must stay set throughout, as hiding a shadow does not end it.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.hidden) << c.culled);
    a.hidden = c.hidden;
    a.rec.flags = (a.rec.flags & ~uint32_t(AF_NO_CULL)) | (c.culled ? 0u : uint32_t(AF_NO_CULL));
    // The camera stands at the origin, so z = 1000 with the no-cull flag cleared puts the actor
    // out of view.
    a.position = c.culled ? VtgVector{0, 0, 1000, 0} : VtgVector{0, 0, 0, 0};
    a.Update();
    EXPECT_EQ((word & 0x4000u) != 0, c.laid);
    EXPECT_EQ(word & 1u, 1u);
  }
}

TEST_F(Init, EachHandShowsOneOfItsThreeShapesTheLastNodeOfANameServing) {
  const Figure fig({"Bip01", "body_te_lg", "body_te_lc", "body_te_lp", "old_body_te_lc", "body_te_rg",
                                "body_te_rc", "body_te_rp", "body"});
  auto* m = fig.model();
  Actor a(m);
  EXPECT_EQ(a.handShapeNodes[1], 4) << "the last node containing the name";
  const std::vector<int8_t> body(a.bodyNodes, a.bodyNodes + 9);
  // Collects the nodes whose names contain body, closed by -1. Nodes 1 to 8 qualify, among them
  // old_body_te_lc and the plain body; Bip01 does not.
  EXPECT_EQ(body, (std::vector<int8_t>{1, 2, 3, 4, 5, 6, 7, 8, -1}));
  // Both hands start on shape 0.
  EXPECT_EQ(Visible(m, 1), 1);
  EXPECT_EQ(Visible(m, 4), 0);
  EXPECT_EQ(Visible(m, 5), 1);
  a.SetPartVariantA(1);  // the event command's name of the left hand
  EXPECT_EQ(a.leftHandShape, 1);
  EXPECT_EQ(Visible(m, 1), 0);
  EXPECT_EQ(Visible(m, 4), 1);
  EXPECT_EQ(Visible(m, 3), 0);
  EXPECT_EQ(Visible(m, 5), 1) << "the other hand stays";
  // Shapes count through the endings g, c, p, so shape 2 of the right hand hides node 5 and shows
  // node 7.
  a.SetRightHandShape(2);
  EXPECT_EQ(Visible(m, 5), 0);
  EXPECT_EQ(Visible(m, 7), 1);
}

// Kept at namespace scope because the query lambdas capture nothing and can still read them here.
int32_t g_map = 0;
bool g_locked = false;

TEST_F(Init, TheMotionSelectorsGoByTheSwordPropItsHandAndTheSheath) {
  SetMapNumberQuery([] { return g_map; });
  SetPlayerInputLockQuery([] { return g_locked; });
  // These four bytes are no model; the selectors are only meant to see that the pointer is not
  // null.
  static uint8_t blade[4];
  enum Prop { kNone, kInHand, kOutOfHand };
  // Without a prop the sheath makes no difference. With one, sheathing selects 28, 36, 37, 38 and
  // 41 whether or not the sword is in the hand. Unsheathed but out of the hand, only run and stop
  // change, to 37 and 38. Locked input turns the walk from 1 to 0 on maps 26 and 33 but not on 27.
  const struct {
    Prop prop;
    bool sheathed;
    int32_t map;
    bool locked;
    int32_t idle, walk, run, stop, land;
  } cases[] = {
      {kNone, false, 0, false, 28, 0, 2, 13, 13},      {kNone, true, 0, false, 28, 0, 2, 13, 13},
      {kInHand, false, 0, false, 0, 1, 2, 3, 22},      {kInHand, true, 0, false, 28, 36, 37, 38, 41},
      {kOutOfHand, false, 0, false, 0, 1, 37, 38, 22}, {kOutOfHand, true, 0, false, 28, 36, 37, 38, 41},
      {kInHand, false, 26, true, 0, 0, 2, 3, 22},      {kInHand, false, 33, true, 0, 0, 2, 3, 22},
      {kInHand, false, 33, false, 0, 1, 2, 3, 22},     {kInHand, false, 27, true, 0, 1, 2, 3, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.prop) << c.sheathed << c.map << c.locked);
    Actor a;
    a.sword.model = c.prop == kNone ? nullptr : reinterpret_cast<VtgModelFile*>(blade);
    a.sword.shown = c.prop == kInHand ? 1 : 0;
    if (c.sheathed) a.rec.flags |= AF_SHEATHED;
    g_map = c.map, g_locked = c.locked;
    EXPECT_EQ(a.GetIdleMotion(), c.idle);
    EXPECT_EQ(a.GetWalkMotion(), c.walk);
    EXPECT_EQ(a.GetRunMotion(), c.run);
    EXPECT_EQ(a.GetStopMotion(), c.stop);
    EXPECT_EQ(a.GetLandMotion(), c.land);
  }
  // A spawned actor lying dead idles on slot 30, status types 10 and 13 on 0.
  for (const auto& [type, slot] : {std::pair{2u, 30}, std::pair{10u, 0}, std::pair{13u, 0}}) {
    Actor a;
    a.sword.model = reinterpret_cast<VtgModelFile*>(blade);
    a.rec.flags |= AF_SPAWNED;
    a.statusType = type;
    CTCharStatus dead(2, 0);
    dead.flags &= ~kStatusAlive, dead.hp = 0;
    a.status = &dead;
    EXPECT_EQ(a.GetIdleMotion(), slot) << type;
    // The actor is still without life here; state 8 alone must bring the idle motion back to 0.
    a.rec.state = 8;
    EXPECT_EQ(a.GetIdleMotion(), 0) << "not dead while staggering";
    // The status is declared after the actor and so destroyed before it; the pointer is cleared
    // first so the actor's destructor does not meet a dead object.
    a.status = nullptr;
  }
}

TEST_F(Init, TheLeanTurnsTheUprightFrameOntoTheGroundByTheTiltWeight) {
  Actor a;
  a.rec.flags |= AF_NO_CULL;
  a.yaw = 0.7f;
  a.position = {3, 4, 5, 0};
  a.Update();
  const VtgMatrix upright = a.world;
  a.tiltWeight = 1.0f;  // flat ground: the lean is the upright frame
  a.Update();
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(a.world.col[c].x, upright.col[c].x, 1e-5f) << c;
    EXPECT_NEAR(a.world.col[c].y, upright.col[c].y, 1e-5f) << c;
    EXPECT_NEAR(a.world.col[c].z, upright.col[c].z, 1e-5f) << c;
  }
  const float s = std::sqrt(0.5f);
  // Tilts the ground normal 45 degrees toward x, with both components at about 0.707.
  a.groundNormal = {s, s, 0, 0};
  // Weight 1 leans 0.707 of the 45 degrees, about 31.8, for an up.y near 0.85. Weight 1 / s makes
  // up for the normal's y and leans the full 45, for 0.707. Weight 0 stays upright.
  const struct {
    float weight;
    float lean;  // of the 45 degrees: weight x the normal's y of the way
  } cases[] = {{1.0f, s}, {1.0f / s, 1.0f}, {0.5f, 0.5f * s}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    a.tiltWeight = c.weight;
    a.Update();
    VtgVector up;
    // With w at 0 the actor's position does not enter, so the result is the turned axis alone.
    const VtgVector y{0, 1, 0, 0};
    VtgMath__MtxApplyVec4(&up, &a.world, &y);
    // Rotations this near are blended linearly, a little off the arc.
    EXPECT_NEAR(up.y, std::cos(c.lean * 0.7853982f), 2e-3f);
    EXPECT_FLOAT_EQ(a.world.col[3].x, 3.0f);
    // The second matrix has the same height less 8, here -4, which is higher up as y points down.
    EXPECT_FLOAT_EQ(a.worldCopy.col[3].y, 4.0f - 8.0f);
  }
}

TEST_F(Init, TheHookRunsBeforeTheStateAndTheWaterRingsEveryThirtyTwoFrames) {
  Actor a;
  // The hook is stored as a member pointer of the base class, so the cast is needed. Calling it is
  // valid only because the object really is an Actor.
  a.preUpdate = static_cast<void (actors::CTValObj::*)(ActorRecord&)>(&Actor::Before);
  a.rec.flags |= AF_NO_CULL;
  a.Update();
  EXPECT_EQ(a.order, "hook state ");
  // The feet get different x values so that a ring's position tells which foot it came from.
  a.rec.leftFootPos = {1, 0, 0, 1}, a.rec.rightFootPos = {2, 0, 0, 1};
  g_made.clear();
  std::vector<std::pair<uint32_t, float>> rings;
  for (int i = 0; i < 70; ++i) {
    a.rec.flags |= AF_IN_WATER;  // no field: a move would clear it
    a.Update();
    for (const Made& m : g_made)
      if (m.request.kind == 22) rings.push_back({a.rec.frame, m.request.position.x});
    g_made.clear();
  }
  // Seventy updates pass frames 32 and 64. Bit 5 is set in 32, giving the left foot at x = 1, and
  // clear in 64, giving the right foot at x = 2.
  EXPECT_EQ(rings, (std::vector<std::pair<uint32_t, float>>{{32, 1.0f}, {64, 2.0f}}))
      << "bit 5 of the frame picks the left foot";
}

TEST_F(Init, TheRootMotionOfTheFrameIsAddedToTheVelocityOnce) {
  Actor a;
  a.rootPrev = {0, 0, 0, 0};
  a.motion.rootPosition = {2, 4, 7, 0};
  a.rec.velocity = {1, 0, 1, 0};
  // The root moved by 2 and 4 since rootPrev, and half of that is added: x goes from 1 to 2 and z
  // from 1 to 3. The root's third component, 7, stays out of the ground velocity.
  a.AddRootMotionVelocity(a.rec);
  // The bones' x and y are the ground's x and z, turned half round.
  EXPECT_FLOAT_EQ(a.rec.velocity.x, 2.0f);
  EXPECT_FLOAT_EQ(a.rec.velocity.z, 3.0f);
  EXPECT_FLOAT_EQ(a.rootPrev.y, 4.0f);
  // The first call moved rootPrev up to the present root position, so the difference is now zero.
  a.AddRootMotionVelocity(a.rec);
  EXPECT_FLOAT_EQ(a.rec.velocity.x, 2.0f) << "nothing more without new motion";
  // A new scale scales the root's motion from the next frame.
  a.SetScale(0.5f, 0.5f, 0.5f);
  // The root moves by 2 in x as before, but at scale 0.5 it adds 0.5 instead of 1, taking the
  // velocity from 2 to 2.5.
  a.motion.rootPosition = {4, 4, 7, 0};
  a.AddRootMotionVelocity(a.rec);
  EXPECT_FLOAT_EQ(a.rec.velocity.x, 2.5f);
  // Turned a quarter, the same motion goes along the other ground axis.
  Actor b;
  b.yaw = 1.5707964f;
  b.motion.rootPosition = {2, 0, 0, 0};
  b.AddRootMotionVelocity(b.rec);
  EXPECT_NEAR(b.rec.velocity.x, 0.0f, 1e-6f);
  // Only the size is checked: the 2 units of root motion come out as 1 along z, with the sign left
  // open.
  EXPECT_NEAR(std::fabs(b.rec.velocity.z), 1.0f, 1e-6f);
}

TEST_F(Init, ASwordLeavesTheHandAndGoesOnANegativeNumberAndASecondSwordStandsBeside) {
  Actor a;
  static uint8_t blade[4];
  a.sword.model = reinterpret_cast<VtgModelFile*>(blade);
  a.sword.row = 3;
  // A negative number empties the hand: model and shown are cleared, and the flag getter then
  // returns null.
  a.EquipSword(-1);
  EXPECT_EQ(a.sword.model, nullptr);
  EXPECT_EQ(a.sword.shown, 0);
  EXPECT_EQ(a.GetSwordFlag(), nullptr);
  a.EquipSword(50);  // beyond the blade table: refused
  EXPECT_EQ(a.sword.model, nullptr);
  EXPECT_EQ(a.GetSecondSwordFlag(), nullptr);
  a.EquipSecondSword(2);  // no package chain holds the model
  EXPECT_EQ(a.secondSword.model, nullptr);
  // Set by hand because no package can supply a model here. With a model present, the getter must
  // return the address of the prop's own flags.
  a.secondSword.model = reinterpret_cast<VtgModelFile*>(blade);
  EXPECT_EQ(a.GetSecondSwordFlag(), &a.secondSword.flags);
  a.EquipSecondSword(-1);
  EXPECT_EQ(a.secondSword.model, nullptr);
}

}  // namespace
