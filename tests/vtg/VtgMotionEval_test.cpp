// Motion evaluation: key search and interpolation kinds, quantised channels,
// flags that drop controls or scale, blending and node matrices.
#include "vtg/VtgMotionEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "VtgFileFixture.h"
#include "tools/writers/VtgMotionWriter.h"

namespace {

using writers::EvalMotionDesc;
using writers::MotionKey;

// Writes a motion and relocates it in one step. The outcome is kept, not asserted, so a test whose
// flags or tables are the point checks `result` itself before reading the motion. `m()` points
// into `copy`, so hold on to this object while using it.
struct Relocated {
    explicit Relocated(const EvalMotionDesc &d) : copy(writers::WriteEvalMotion(d))
    {
        result = VtgMotion__Relocate(copy.As<VtgMotion>(), copy.size);
    }
    VtgMotion *m() const { return copy.As<VtgMotion>(); }
    GuestCopy copy;
    int result;
};

// A key that differs from the defaults only in time and translation x, so a test can follow a
// single number through evaluation.
MotionKey Key(float time, float x)
{
    MotionKey k;
    k.time = time;
    k.t = {x, 0, 0, 1};
    return k;
}

// Keys at 0, 1, 3, 4, 8 holding x = 0..4.
EvalMotionDesc Steps(uint16_t flags = 0)
{
    // The gaps are 1, 2, 1 and 4, so a search that assumed even spacing would pick wrong keys. x
    // equals the key's index, which makes an expected linear value the index plus the fraction of
    // the segment.
    EvalMotionDesc d;
    d.flags = flags;
    d.length = 8;
    d.tracks = {{"hip", {Key(0, 0), Key(1, 1), Key(3, 2), Key(4, 3), Key(8, 4)}}};
    return d;
}

// A unit quaternion holds half the angle: a turn of 1.2 gives z = sin 0.6 and w = cos 0.6.
VtgQuat AboutZ(float angle) { return {0, 0, std::sin(angle / 2), std::cos(angle / 2)}; }

TEST(VtgMotionEval, LinearTranslationAcrossUnevenKeys)
{
    Relocated r(Steps());
    ASSERT_EQ(r.result, 0);
    // Time 2 is halfway from key 1 to key 3: 1 + 1/2 = 1.5. Time 7 is 3/4 of the way from 4 to 8:
    // 3 + 0.75 = 3.75. Times -1 and 9 clamp to the end keys instead of extrapolating.
    const struct {
        float time, x;
    } cases[] = {{-1, 0}, {0.5f, 0.5f}, {1, 1}, {2, 1.5f}, {7, 3.75f}, {8, 4}, {9, 4}};
    for (const auto &c : cases) {
        VtgPose p{};
        // Each hex digit of the mode chooses the interpolation kind of one channel; 1 is linear.
        VtgMotion__ApplyToNodes(r.m(), &p, 0x111, c.time);
        EXPECT_FLOAT_EQ(p.translation.x, c.x) << "time " << c.time;
    }
}

TEST(VtgMotionEval, FindKeyHoldsTheSegment)
{
    Relocated r(Steps());
    const VtgMotionTrack *t = VtgMotion__GetTrack(r.m(), 0);
    const float *pool = r.m()->values.get();
    // A time on or past the last key returns that key itself, although no segment follows it, so a
    // caller must not assume there is a next key.
    const struct {
        float time;
        int key;
    } cases[] = {{-5, 0}, {0, 0}, {0.99f, 0}, {1.5f, 1}, {3.5f, 2}, {4.5f, 3}, {7.9f, 3}, {8, 4}, {100, 4}};
    // The key table is a run of 16-bit entries, `keyStride` of them per key, so key k starts at
    // entry k * keyStride.
    for (const auto &c : cases)
        EXPECT_EQ(VtgMotion__FindKey(t, pool, c.time), t->keys.get() + c.key * t->keyStride) << c.time;
    // Keys store an index into the value pool instead of a time, so without the pool there is
    // nothing to search.
    EXPECT_EQ(VtgMotion__FindKey(t, nullptr, 1.0f), nullptr);

    // A key table that does not lie wholly in guest memory is no table.
    VtgMotionTrack moved = *t;
    // Only the copied record is altered. The table now starts two bytes before the end of RAM: its
    // first address is valid, but five keys do not fit.
    moved.keys.addr = guest::kRamBase + guest::RamSize() - 2;
    EXPECT_EQ(VtgMotion__FindKey(&moved, pool, 1.5f), nullptr);
}

TEST(VtgMotionEval, EvalKeyReadsOnlyKeysOfTheMotion)
{
    Relocated r(Steps());
    const VtgMotionTrack *t = VtgMotion__GetTrack(r.m(), 0);
    VtgPose p{};
    // The last key has no successor to interpolate towards, so its own value comes out at any
    // later time.
    EXPECT_EQ(VtgMotion__EvalKey(t->keys.get() + 4 * t->keyStride, &p, 0x111, r.m(), 20.0f), 1);
    EXPECT_FLOAT_EQ(p.translation.x, 4);
    EXPECT_EQ(VtgMotion__EvalKey(t->keys.get() + 1, &p, 0x111, r.m(), 1.0f), 0);   // not a key's start
    EXPECT_EQ(VtgMotion__EvalKey(nullptr, &p, 0x111, r.m(), 1.0f), 0);
}

TEST(VtgMotionEval, NearestTakesTheNextKeyAtHalfway)
{
    EvalMotionDesc d;
    // x runs to 10 so that blending would show: a linear 0.5 would give 5, not 10.
    d.tracks = {{"hip", {Key(0, 0), Key(1, 10)}}};
    Relocated r(d);
    VtgPose p{};
    VtgMotion__ApplyToNodes(r.m(), &p, 0x000, 0.5f);
    EXPECT_FLOAT_EQ(p.translation.x, 10);
    VtgMotion__ApplyToNodes(r.m(), &p, 0x000, 0.4f);
    EXPECT_FLOAT_EQ(p.translation.x, 0);
    // Nearest would already have moved on to 10 at this time.
    VtgMotion__ApplyToNodes(r.m(), &p, 0x333, 0.9f);    // kinds 3..15 hold key k
    EXPECT_FLOAT_EQ(p.translation.x, 0);
}

TEST(VtgMotionEval, HermiteWithoutTangentsIsASmoothStep)
{
    EvalMotionDesc d;
    d.tracks = {{"hip", {Key(0, 0), Key(1, 1)}}};
    Relocated r(d);
    for (float t : {0.25f, 0.5f, 0.8f}) {
        VtgPose p{};
        VtgMotion__ApplyToNodes(r.m(), &p, 0x122, t);
        // At 0.25 this is 0.0625 * 2.5 = 0.15625, clearly not the linear 0.25. At 0.5 both curves
        // give 0.5, so the other two times are what tell them apart.
        EXPECT_NEAR(p.translation.x, t * t * (3 - 2 * t), 1e-6f) << t;
    }
}

// With flag bit 2 the control sets are absent: 0x122 must equal the linear kinds.
TEST(VtgMotionEval, NoControlsFallsBackToLinear)
{
    EvalMotionDesc d;
    d.flags = kVtgMotionNoControls;
    MotionKey a = Key(0, 0), b = Key(2, 4);
    a.r = {0, 0, 0, 1};
    VtgQuat q = AboutZ(1.2f);
    b.r = {q.x, q.y, q.z, q.w};
    b.s = {3, 3, 3, 1};
    d.tracks = {{"hip", {a, b}}};
    Relocated r(d);
    ASSERT_EQ(r.result, 0);
    VtgPose spline{}, linear{};
    VtgMotion__ApplyToNodes(r.m(), &spline, 0x122, 0.5f);
    VtgMotion__ApplyToNodes(r.m(), &linear, 0x111, 0.5f);
    // Compared bit for bit: the fallback must produce exactly the linear floats, not merely close
    // ones.
    EXPECT_EQ(std::memcmp(&spline, &linear, sizeof spline), 0);
    // Time 0.5 is a quarter of the two-unit segment: x = 4 / 4 = 1, the turn is 1.2 / 4 = 0.3
    // (half of it 0.15), and scale is 1 + 2 / 4 = 1.5.
    EXPECT_FLOAT_EQ(linear.translation.x, 1);
    EXPECT_NEAR(linear.rotation.z, std::sin(0.15f), 1e-5f);
    EXPECT_FLOAT_EQ(linear.scale.x, 1.5f);
}

TEST(VtgMotionEval, NoScaleChannelGivesUnitScaleAndUnscaledColumns)
{
    EvalMotionDesc d;
    d.flags = kVtgMotionNoScale;
    MotionKey a = Key(0, 1), b = Key(1, 2);
    VtgQuat q = AboutZ(0.7f);
    a.r = b.r = {q.x, q.y, q.z, q.w};
    d.tracks = {{"hip", {a, b}}};
    Relocated r(d);
    for (uint32_t mode : {0x000u, 0x111u, 0x122u, 0x222u}) {
        VtgPose p{};
        VtgMotion__ApplyToNodes(r.m(), &p, mode, 0.3f);
        EXPECT_EQ(p.scale.x, 1.0f);
        EXPECT_EQ(p.scale.w, 1.0f);
        VtgMatrix m, expect;
        // The map begins with the number of tracks, then gives a node index for each: one track,
        // going to node 0.
        uint16_t map[2] = {1, 0};
        VtgMotion__BuildNodeMatrices(&p, &m, map);
        VtgQuat__ToMatrix(&expect, &p.rotation, &p.translation);
        EXPECT_EQ(std::memcmp(&m, &expect, sizeof m), 0) << mode;
    }
}

TEST(VtgMotionEval, QuantisedChannelsDecode)
{
    EvalMotionDesc plain;
    MotionKey a = Key(0, 3), b = Key(1, -5);
    VtgQuat q = AboutZ(0.9f);
    b.r = {q.x, q.y, q.z, q.w};
    a.s = {2, 2, 2, 1};
    b.s = {4, 1, 2, 1};
    plain.tracks = {{"hip", {a, b}}};
    EvalMotionDesc quant = plain;
    quant.flags = kVtgMotionQuantRotation | kVtgMotionQuantTranslation | kVtgMotionQuantScale;
    quant.translationScale = {10, 10, 10, 1};
    quant.translationBias = {-1, 0, 0, 0};
    quant.scaleScale = {4, 4, 4, 1};
    quant.scaleBias = {1, 1, 1, 0};
    Relocated rp(plain), rq(quant);
    ASSERT_EQ(rq.result, 0);
    for (float t : {0.0f, 0.4f, 1.0f}) {
        VtgPose p{}, s{};
        VtgMotion__ApplyToNodes(rp.m(), &p, 0x111, t);
        VtgMotion__ApplyToNodes(rq.m(), &s, 0x111, t);
        // One step of a 16-bit fraction is 1/32768, worth 10/32768 here because of the translation
        // scale. Two steps are allowed for rounding at the keys. Rotation components have no scale
        // or bias, so their tolerance is two bare steps.
        EXPECT_NEAR(s.translation.x, p.translation.x, 10.0f / 32768 * 2);
        EXPECT_NEAR(s.rotation.z, p.rotation.z, 2.0f / 32768);
        EXPECT_NEAR(s.rotation.w, p.rotation.w, 2.0f / 32768);
        EXPECT_NEAR(s.scale.x, p.scale.x, 4.0f / 32768 * 2);
        EXPECT_NEAR(s.scale.y, p.scale.y, 4.0f / 32768 * 2);
    }
}

TEST(VtgMotionEval, BlendedWeightOneKeepsWeightZeroReplaces)
{
    Relocated r(Steps());
    // The 9s lie outside the 0 to 4 that the motion can produce, so any remainder of the old pose
    // stands out in the replaced one.
    VtgPose before{{9, 9, 9, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    VtgPose kept = before, replaced = before, evaluated{};
    // The weight is the share of the pose already there, not of the motion.
    VtgMotion__ApplyToNodesBlended(r.m(), &kept, 0x111, 2.0f, 1.0f);
    VtgMotion__ApplyToNodesBlended(r.m(), &replaced, 0x111, 2.0f, 0.0f);
    VtgMotion__ApplyToNodes(r.m(), &evaluated, 0x111, 2.0f);
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0);
    EXPECT_FLOAT_EQ(replaced.translation.x, evaluated.translation.x);
    EXPECT_FLOAT_EQ(replaced.translation.y, 0);
}

TEST(VtgMotionEval, TrackToNodeSkipsAndScalesColumns)
{
    VtgPose p[2] = {{{1, 2, 3, 1}, {0, 0, 0, 1}, {2, 1, 3, 1}}, {{5, 5, 5, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}};
    VtgMatrix m[3];
    VtgMatrix marker;
    VtgMath__MtxZero(&marker);
    for (VtgMatrix &x : m) x = marker;
    // Two tracks: track 0 goes to node 2, and 0xFFFF drops track 1. Nodes 0 and 1 are not named,
    // so their matrices must keep the marker.
    uint16_t map[3] = {2, 2, 0xFFFF};
    VtgMotion__BuildNodeMatrices(p, m, map);
    EXPECT_EQ(std::memcmp(&m[0], &marker, sizeof marker), 0);
    EXPECT_EQ(std::memcmp(&m[1], &marker, sizeof marker), 0);
    // With an identity rotation, the pose's scale of 2, 1, 3 appears directly on the diagonal.
    // Translation sits in column 3, so row 1 holds its y.
    EXPECT_FLOAT_EQ(m[2].at(0, 0), 2);
    EXPECT_FLOAT_EQ(m[2].at(1, 1), 1);
    EXPECT_FLOAT_EQ(m[2].at(2, 2), 3);
    EXPECT_FLOAT_EQ(m[2].at(1, 3), 2);
}

TEST(VtgMotionEval, SameTracksNeedsTheSameOrder)
{
    EvalMotionDesc a, b;
    a.tracks = {{"hip", {Key(0, 0)}}, {"leg", {Key(0, 0)}}};
    b.tracks = {{"leg", {Key(0, 0)}}, {"hip", {Key(0, 0)}}};
    // `ra` and `ra2` are separate copies at different addresses, so they can match only by what
    // the track names say.
    Relocated ra(a), ra2(a), rb(b);
    EXPECT_EQ(VtgMotion__HasSameTracks(ra.m(), ra2.m()), 1);
    EXPECT_EQ(VtgMotion__HasSameTracks(ra.m(), rb.m()), 0);
}

TEST(VtgMotionEval, BlendMotionsAndMixes)
{
    EvalMotionDesc a, b;
    a.tracks = {{"hip", {Key(0, 2)}}, {"leg", {}}};
    b.tracks = {{"hip", {Key(0, 6)}}, {"leg", {Key(0, 8)}}};
    Relocated ra(a), rb(b);
    VtgPose out[2] = {};
    // The weight belongs to the first motion, A: 2 * 0.25 + 6 * 0.75 = 5. For a track with keys in
    // one motion only, that motion counts in full; weighting it would give 8 * 0.75 = 6.
    VtgMotion__BlendMotions(ra.m(), out, rb.m(), 0x111, 0, 0, 0.25f);
    EXPECT_FLOAT_EQ(out[0].translation.x, 2 * 0.25f + 6 * 0.75f);
    EXPECT_FLOAT_EQ(out[1].translation.x, 8);   // only B has keys

    VtgPose s0[1] = {{{2, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}};
    VtgPose s1[1] = {{{4, 0, 0, 1}, {0, 0, 0, -1}, {3, 3, 3, 1}}};   // the same turn, other sign
    const VtgPose *sets[2] = {s0, s1};
    float w[2] = {0.5f, 0.5f};
    VtgPose mix[1];
    VtgMotion__MixPoses(mix, 1, 2, sets, w);
    // A quaternion and its negative are the same rotation, yet a plain sum here would be 0.5 - 0.5
    // = 0. The signs must be aligned before adding; either sign may come out, hence the `fabs`
    // below.
    EXPECT_FLOAT_EQ(mix[0].translation.x, 3);
    EXPECT_FLOAT_EQ(mix[0].scale.x, 2);
    EXPECT_FLOAT_EQ(std::fabs(mix[0].rotation.w), 1);
    float zero[2] = {0, 0};
    VtgMotion__MixPoses(mix, 1, 2, sets, zero);
    EXPECT_EQ(mix[0].rotation.w, 1.0f);   // nothing to normalise: identity, not NaN
}

// Every track of a pose is its own: a keyless one, one next to the end of the
// table or one with a single key comes out as it does alone, and a keyless
// one leaves its pose as it was.
TEST(VtgMotionEval, EachTrackOfAPoseComesOutAsItDoesAlone)
{
    EvalMotionDesc d;
    d.length = 8;
    d.tracks = {{"hip", Steps().tracks[0].keys}, {"a", {}},          {"b", {}},
                {"leg", {Key(0, 5), Key(2, 7)}}, {"c", {}},          {"arm", Steps().tracks[0].keys},
                {"hand", {Key(0, 9)}},           {"foot", {Key(1, 1), Key(4, 4)}}};
    Relocated whole(d);
    ASSERT_EQ(whole.result, 0);
    const size_t n = d.tracks.size();
    // The rotation has unit length (0.36 + 0.64 = 1), so the blended way starts from a valid one,
    // and the -7s match no key value.
    const VtgPose marker{{-7, -7, -7, -7}, {0.6f, 0, 0, 0.8f}, {-7, -7, -7, -7}};
    // Each way of applying a motion to poses, over the whole motion and over
    // a one-track motion of the same track.
    const auto apply = [&](int way, const VtgMotion *m, VtgPose *poses, float t) {
        const std::vector<float> at(n, t);
        if (way == 0) VtgMotion__ApplyToNodes(m, poses, 0x111, t);
        if (way == 1) VtgMotion__ApplyToNodesTimes(m, poses, at.data(), 0x111);
        if (way == 2) VtgMotion__ApplyToNodesBlended(m, poses, 0x111, t, 0.25f);
    };
    // The times cover before every key, inside segments, exactly on the last key of "leg" (2.0)
    // and past every key.
    for (int way = 0; way < 3; way++)
        for (float t : {-1.0f, 0.5f, 2.0f, 3.5f, 9.0f}) {
            std::vector<VtgPose> all(n, marker);
            apply(way, whole.m(), all.data(), t);
            for (size_t i = 0; i < n; i++) {
                EvalMotionDesc one;
                one.length = 8;
                one.tracks = {d.tracks[i]};
                Relocated alone(one);
                ASSERT_EQ(alone.result, 0);
                // It must start from the same marker as the whole run, because the blended way
                // mixes a quarter of the earlier pose into the result.
                VtgPose expect = marker;
                apply(way, alone.m(), &expect, t);
                EXPECT_EQ(std::memcmp(&all[i], &expect, sizeof expect), 0)
                    << "way " << way << " track " << i << " at " << t;
                // The comparison above would also pass if both runs overwrote a keyless track in
                // the same way, so it is checked against the marker too.
                if (d.tracks[i].keys.empty()) {
                    EXPECT_EQ(std::memcmp(&all[i], &marker, sizeof marker), 0) << "way " << way << " track " << i;
                }
            }
        }
}

TEST(VtgMotionEval, RelocationRefusesIndicesOutsideTheFile)
{
    EvalMotionDesc d = Steps();
    std::vector<uint8_t> bytes = writers::WriteEvalMotion(d);
    // The unpatched bytes must relocate first; otherwise the refusal below could have some other
    // cause.
    GuestCopy ok(bytes);
    ASSERT_EQ(VtgMotion__Relocate(ok.As<VtgMotion>(), ok.size), 0);
    // Key 0's translation index points far beyond the vector table.
    GuestCopy bad(bytes);
    auto *m = bad.As<VtgMotion>();
    // Until relocation these fields are offsets from the start of the file, so they can be added
    // to `bad.p`. The key table's offset is at byte 8 of a track record.
    uint32_t tracks = m->tracks.addr;
    uint32_t keys = VtgRd32(bad.p + tracks + 8);
    VtgWr16(bad.p + keys + 4, 0x7000);
    EXPECT_EQ(VtgMotion__Relocate(m, bad.size), kVtgBadOffset);
    // State 1 means the file still holds offsets: a refused motion must not be marked as
    // relocated.
    EXPECT_EQ(m->state, 1);
}

}  // namespace
