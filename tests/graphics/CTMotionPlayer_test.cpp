// The motion player: set-up from a package, play and cross-fade rules, time
// stepping (loop, hold, slow time, pause), and the pose written to the nodes.
#include "graphics/CTMotionPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/CMPackage.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

using writers::EvalMotionDesc;
using writers::MotionKey;
using writers::PackageEntry;

MotionKey Key(float time, float x, float z = 0)
{
    MotionKey k;
    k.time = time;
    k.t = {x, 0, z, 1};
    return k;
}

// Tracks "hip" and "leg"; hip moves along x from x0 to x1 over the length.
std::vector<uint8_t> Motion(float length, float x0, float x1, const char *leg = "leg")
{
    // The leg has a single key, so it stays at z = 5 for the whole motion, while hip x follows
    // time. With length 30 and x from 0 to 30, x equals the time, which the pose tests rely on.
    EvalMotionDesc d;
    d.flags = kVtgMotionNoControls;
    d.length = length;
    d.tracks = {{"hip", {Key(0, x0), Key(length, x1)}}, {leg, {Key(0, 0, 5)}}};
    return writers::WriteEvalMotion(d);
}

std::vector<uint8_t> Model()
{
    writers::ModelDesc d;
    // The leg is a child of the hip, so its rest position in the world is z = 1 + 2 = 3. Tests use
    // that value to tell whether a motion has touched the pose.
    d.nodes = {{"hip", -1, writers::Translation(0, 0, 1), {}}, {"leg", 0, writers::Translation(0, 0, 2), {}}};
    return writers::WriteModel(d);
}

// A package in guest memory holding the model and the given motions.
struct Pack {
    explicit Pack(std::vector<PackageEntry> motions)
    {
        // The model is added here so that callers list only motions.
        motions.insert(motions.begin(), PackageEntry{writers::kPackModel, "body.vtr", Model(), {}});
        bytes = writers::WritePackage(motions);
        package = testutil::HoldPackage(bytes, &data);
        model = static_cast<VtgModelFile *>(CMPackage::FindData(package.get(), "body.vtr"));
    }
    std::vector<uint8_t> bytes;
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<CMPackage> package;
    VtgModelFile *model;
};

PackageEntry M(const char *name, std::vector<uint8_t> motion) { return {writers::kPackMotion, name, std::move(motion), {}}; }

struct PlayerTest : ::testing::Test {
    // Motion 0 has length 30 with x from 0 to 30, motion 1 has length 10 with x from 100 to 200,
    // and motion 2 has no length. The separate x ranges show which motion a pose came from.
    PlayerTest() : pack({M("m000.vtm", Motion(30, 0, 30)), M("m001.vtm", Motion(10, 100, 200)), M("zero.vtm", Motion(0, 0, 0))})
    {
        // The position in this list is the motion number used by Play, and the null ends it.
        const char *names[] = {"m000.vtm", "m001.vtm", "zero.vtm", nullptr};
        player.SetupFromList(pack.model, pack.package.get(), names);
    }
    // The slow flag is global, so a test that sets it would otherwise slow down the players of
    // later tests.
    ~PlayerTest() override { TimeSlowFlag = 0; }
    // Declared before the player so that it outlives it.
    Pack pack;
    CTMotionPlayer player;
};

TEST_F(PlayerTest, SetUpFromAList)
{
    ASSERT_NE(pack.model, nullptr);
    EXPECT_EQ(player.motionCount, 3u);
    EXPECT_EQ(player.nodeCount, 2);
    EXPECT_EQ(player.incomplete, 0);
    // Element 0 holds 2, the same as the node count, and the values for hip and leg follow from
    // index 1.
    EXPECT_EQ(player.boneMap[0], 2);
    EXPECT_EQ(player.boneMap[1], 0);
    EXPECT_EQ(player.boneMap[2], 1);
    EXPECT_FLOAT_EQ(player.GetLength(1), 10);
    EXPECT_FLOAT_EQ(player.worldMatrices[1].col[3].z, 3);   // the rest pose
}

TEST_F(PlayerTest, FirstBlendHasNoFadeAndPlayGivesFullBlend)
{
    // With nothing playing yet there is no pose to fade from, so the motion starts on channel 0 at
    // full weight despite the rate given.
    player.PlayBlend(1, 1.0f, 0.1f);
    EXPECT_EQ(player.current, 0);
    EXPECT_EQ(player.blend, 0.0f);
    // The blend field runs from 0 for channel 0 to 1 for channel 1, whereas GetBlend gives the
    // weight of the current channel. That is why 0 in the field reads as 1 here.
    EXPECT_EQ(player.GetBlend(), 1.0f);
    EXPECT_TRUE(player.IsBlendDone());
    // With channel 1 made current, full weight means a field value of 1, so Play has to set the
    // other end of the range.
    player.current = 1;
    player.Play(0, 1.0f);
    EXPECT_EQ(player.GetBlend(), 1.0f);
    EXPECT_EQ(player.blend, 1.0f);
}

TEST_F(PlayerTest, BlendStaysOrSwitchesByHowFarTheFadeIs)
{
    const struct {
        float f;
        // At 0.7 the current channel 0 has a weight of only 0.3, so the new motion replaces it
        // there and the stronger channel 1 is kept to fade from. At 0.5 channel 0 counts as faded
        // in, and the new motion goes to channel 1.
        int channel;
    } cases[] = {{0.7f, 0}, {0.5f, 1}};
    for (const auto &c : cases) {
        player.Play(0, 1.0f);
        player.current = 0;
        player.blend = c.f;
        player.PlayBlend(1, 2.0f, 0.25f);
        EXPECT_EQ(player.current, c.channel) << c.f;
        EXPECT_EQ(player.blend, c.f);
        EXPECT_EQ(player.blendRate, 0.25f);
        EXPECT_EQ(player.channels[c.channel].motion, 1);
        EXPECT_EQ(player.channels[c.channel].time, 0.0f);
        int dir = c.channel == 1 ? 1 : -1;
        player.AdvanceTime();   // fades toward the current channel by rate x 2
        // The first case moves down from 0.7 to 0.2 and the second up from 0.5 to 1. The expected
        // value is held within 0 and 1.
        EXPECT_FLOAT_EQ(player.blend, c.f + dir * 0.5f > 1 ? 1 : c.f + dir * 0.5f < 0 ? 0 : c.f + dir * 0.5f);
    }
}

TEST_F(PlayerTest, LoopWrapsAndOnceHolds)
{
    player.Play(0, 60.0f);
    // The channel stores the speed divided by 120, and GetSpeed turns it back.
    EXPECT_FLOAT_EQ(player.channels[0].speed, 0.5f);
    EXPECT_FLOAT_EQ(player.GetSpeed(), 60.0f);
    player.channels[0].time = 29.5f;
    player.Update();
    // One update adds 0.5 x 2 = 1 to the time: 29.5 becomes 30.5, which wraps past the length 30
    // to 0.5. The ended flag is set although the motion goes on looping.
    EXPECT_FLOAT_EQ(player.channels[0].time, 0.5f);
    EXPECT_TRUE(player.IsEnded());
    player.PlayOnce(0, 60.0f);
    player.channels[0].time = 29.5f;
    player.Update();
    EXPECT_EQ(player.channels[0].time, 30.0f);
    EXPECT_EQ(player.GetFlags(), kMotionEnded);
    // Backwards: start from the end phase, hold at the start.
    player.PlayFromOnce(0, -60.0f, 0.05f);
    // The start phase 0.05 of length 30 is time 1.5. Played backwards, the phase is counted from
    // the far end, so it reads 1 - 0.05.
    EXPECT_FLOAT_EQ(player.channels[0].time, 1.5f);
    EXPECT_FLOAT_EQ(player.GetPhase(), 0.95f);
    // The first update goes from 1.5 to 0.5. The second would reach -0.5 and is held at 0.
    player.Update();
    player.Update();
    EXPECT_EQ(player.channels[0].time, 0.0f);
    EXPECT_TRUE(player.IsEnded());
}

TEST_F(PlayerTest, SlowTimePauseAndSpeedScale)
{
    const struct {
        uint8_t slowFlag, exempt, own, scale, pause;
        float step;
    } cases[] = {
        {0, 0, 0, 0, 0, 2.0f}, {1, 0, 0, 0, 0, 0.02f}, {1, 1, 0, 0, 0, 2.0f},
        {0, 1, 1, 0, 0, 0.02f}, {0, 0, 0, 1, 0, 1.0f}, {0, 0, 0, 0, 1, 0.0f},
    };
    for (const auto &c : cases) {
        // All five switches are written in every case, so nothing carries over from the case
        // before.
        TimeSlowFlag = c.slowFlag;
        player.slowExempt = c.exempt;
        player.slow = c.own;
        player.SetSpeedScaleFlag(c.scale);
        player.pause = c.pause;
        player.Play(0, 120.0f);   // one unit of time per unit of step
        player.Update();
        EXPECT_NEAR(player.channels[0].time, c.step, 1e-6f);
    }
    EXPECT_EQ(player.SetSpeedScaleFlag(0), 0);
}

TEST_F(PlayerTest, ZeroLengthAndMissingMotions)
{
    player.Play(2, 1.0f);
    // A length of 0 has no inverse, so 1 is stored instead. This keeps phase and time finite,
    // where a division by zero would spread NaN into the pose.
    EXPECT_EQ(player.channels[0].inverseLength, 1.0f);
    EXPECT_EQ(player.GetPhase(), 0.0f);
    player.Update();
    EXPECT_FALSE(std::isnan(player.channels[0].time));
    player.Play(1, 1.0f);
    player.Play(7, 1.0f);   // no such motion: nothing changes
    EXPECT_EQ(player.GetMotion(), 1u);
}

TEST(CTMotionPlayer, SetupNumberedStopsAtTheFirstMissing)
{
    // Number 002 is left out on purpose: run003 is in the package, but the search ends at the gap
    // and never reaches it.
    Pack pack({M("run000.vtm", Motion(30, 0, 1)), M("run001.vtm", Motion(20, 0, 1)), M("run003.vtm", Motion(5, 0, 1))});
    CTMotionPlayer p;
    p.SetupNumbered(pack.model, pack.package.get(), "run", 5);
    // The count is the number asked for, not the number found, so an index below it can still have
    // a null motion. Length and Play have to cope with that.
    EXPECT_EQ(p.motionCount, 5u);
    EXPECT_NE(p.motions[0], nullptr);
    EXPECT_NE(p.motions[1], nullptr);
    for (int i = 2; i < 5; i++) EXPECT_EQ(p.motions[i], nullptr) << i;
    EXPECT_FLOAT_EQ(p.GetLength(1), 20);
    EXPECT_EQ(p.GetLength(3), 0.0f);
    p.Play(1, 1.0f);
    p.Play(2, 1.0f);
    EXPECT_EQ(p.GetMotion(), 1u);
}

TEST(CTMotionPlayer, OtherSkeletonsAreKeptOut)
{
    EvalMotionDesc one;
    one.tracks = {{"hip", {Key(0, 1)}}};
    Pack pack({M("a000.vtm", Motion(10, 0, 1)), M("a001.vtm", writers::WriteEvalMotion(one)),
               M("bad.vtm", Motion(10, 0, 1, "tail"))});
    CTMotionPlayer p;
    p.SetupNumbered(pack.model, pack.package.get(), "a", 2);
    EXPECT_EQ(p.motions[1], p.motions[0]);   // one track: motion 0 stands in
    // The answer is 1 because index 1 exists, even though the motion put there is again motion 0.
    // Index 2 is past the count and gives 0.
    EXPECT_EQ(p.ReplaceMotion(pack.package.get(), "a001.vtm", 1), 1);
    EXPECT_EQ(p.motions[1], p.motions[0]);
    EXPECT_EQ(p.ReplaceMotion(pack.package.get(), "a001.vtm", 2), 0);

    // Borrowed tables of a one-track skeleton are never evaluated into a two-track pose.
    CTMotionPlayer small;
    const char *names[] = {"a001.vtm", nullptr};
    small.SetupFromList(pack.model, pack.package.get(), names);
    // A node without a track is accepted. The "tail" case below is marked incomplete because its
    // track names no node of the model.
    EXPECT_EQ(small.incomplete, 0);
    p.SetOverrideTables(&small);
    p.Play(0, 1.0f);
    // A marker value: if the update evaluated anything into this pose, the 42 would be
    // overwritten.
    p.poses[0].translation.x = 42;
    p.Update();
    EXPECT_EQ(p.poses[0].translation.x, 42);

    CTMotionPlayer tail;
    const char *bad[] = {"bad.vtm", nullptr};
    tail.SetupFromList(pack.model, pack.package.get(), bad);
    EXPECT_EQ(tail.incomplete, 1);
    tail.Play(0, 1.0f);
    tail.Update();
    EXPECT_FLOAT_EQ(tail.worldMatrices[1].col[3].z, 3);   // rest pose kept
}

TEST_F(PlayerTest, PoseReachesTheNodesAndBlendsWithAnEasedWeight)
{
    player.Play(0, 120.0f);
    player.channels[0].time = 10;
    player.EvaluatePose(0);
    EXPECT_FLOAT_EQ(player.rootPosition.x, 10);
    EXPECT_FLOAT_EQ(player.localMatrices[0].col[3].x, 10);
    EXPECT_FLOAT_EQ(player.worldMatrices[1].col[3].x, 10);
    // The hip's track puts it at z = 0 in place of its rest value 1, and the leg adds its own 5.
    EXPECT_FLOAT_EQ(player.worldMatrices[1].col[3].z, 5);

    // Deferred: the pose waits for ApplyPose; pinned root x, y.
    player.deferredPose = 1;
    player.channels[0].time = 20;
    player.EvaluatePose(0);
    EXPECT_FLOAT_EQ(player.localMatrices[0].col[3].x, 10);
    player.rootOffsetOn = 1;
    player.rootOffset[0] = -1, player.rootOffset[1] = -2;
    player.ApplyPose();
    // The root offset replaces x and y in the hip's matrix only. The position taken from the
    // motion is still reported, so a caller can move the character by it.
    EXPECT_FLOAT_EQ(player.rootPosition.x, 20);
    EXPECT_FLOAT_EQ(player.localMatrices[0].col[3].x, -1);
    EXPECT_FLOAT_EQ(player.localMatrices[0].col[3].y, -2);
    player.deferredPose = 0, player.rootOffsetOn = 0;

    // Channel 1 current at 25 % of its fade: its weight is 0.5 - 0.5 cos(pi / 4).
    player.Play(0, 0.0f);
    player.channels[0].time = 0;
    // Cleared so that the next call makes a real cross-fade instead of counting as the first
    // blend.
    player.firstPlay = 0;
    player.PlayBlend(1, 0.0f, 0.0f);
    ASSERT_EQ(player.current, 1);
    player.blend = 0.25f;
    player.EvaluatePose(-1);
    float w = 0.5f - 0.5f * std::cos(3.14159265f * 0.25f);
    // The weight is about 0.146, so x is 0 x 0.854 + 100 x 0.146 = 14.6. A linear fade would give
    // 25.
    EXPECT_NEAR(player.poses[0].translation.x, 100 * w, 1e-3f);
    EXPECT_FLOAT_EQ(player.rootPosition.x, 100);   // the current channel's own root
}

}  // namespace
