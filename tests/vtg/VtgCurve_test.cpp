// Key curves: key search and evaluation before, on and after the keys.
#include "vtg/VtgCurve.h"

#include <gtest/gtest.h>

#include "VtgTestFrame.h"

namespace {

// Checks how a curve finds its key and what it yields there, first for the search alone, then for
// scalar curves, vector curves and the parameter chunks that hold them. The search returns the
// last key at or before the time, and -1 before the first key or without keys. Evaluation uses
// that index to pick a segment, or a fixed value outside the keys. The tables are placed by hand
// at separate guest offsets, which must not overlap.
TEST(VtgCurve, FindKey) {
    const float t[] = {0.0f, 10.0f, 20.0f};
    const struct { float at; int32_t index; } cases[] = {{-1, -1}, {0, 0}, {5, 0}, {10, 1}, {19.9f, 1}, {20, 2}, {99, 2}};
    for (const auto& c : cases) EXPECT_EQ(VtgCurve__FindKey(t, 3, c.at), c.index) << c.at;
    EXPECT_EQ(VtgCurve__FindKey(t, 0, 5.0f), -1);
}

TEST(VtgCurve, EvaluatesSegmentsAndEnds) {
    auto* times = TestGuest<float>(0);
    auto* segs = TestGuest<float>(64);
    auto* c = TestGuest<VtgCurve>(128);
    times[0] = 0, times[1] = 10, times[2] = 20;
    // A segment is a slope and an offset applied to the absolute time, not to the time since its
    // key. Three keys need only two segments.
    segs[0] = 1, segs[1] = 0;     // 0..10: t
    segs[2] = -2, segs[3] = 30;   // 10..20: 30 - 2t
    *c = VtgCurve{7.0f, -3.0f, 0, guest::ToGuest(segs), guest::ToGuest(times), 0, 3};
    // At 20 the last key already gives the after value 7, not 30 - 40 = -10 from the segment.
    const struct { float at, value; } cases[] = {{-1, -3}, {5, 5}, {10, 10}, {15, 0}, {20, 7}, {25, 7}};
    for (const auto& k : cases) EXPECT_FLOAT_EQ(VtgCurve__Eval(c, k.at), k.value) << k.at;
    // Without keys every time counts as before the first one.
    c->count = 0;
    EXPECT_FLOAT_EQ(VtgCurve__Eval(c, 5.0f), -3.0f);
    c->count = 3;
    c->segments = 0;  // a broken table reads as the before value
    EXPECT_FLOAT_EQ(VtgCurve__Eval(c, 5.0f), -3.0f);
}

TEST(VtgCurve, VectorCurveAndParameterChunks) {
    auto* times = TestGuest<float>(0);
    auto* segs = TestGuest<VtgVector>(64);
    auto* c = TestGuest<VtgCurveVec4>(256);
    auto* nodes = TestGuest<VtgChunk>(512);
    auto* value = TestGuest<VtgVector>(1024);
    times[0] = 0, times[1] = 10;
    segs[0] = {1, 2, 3, 4};
    // The offset of each component: at 2, w is 4 * 2 + 1 = 9 and y is 2 * 2 + 0 = 4.
    segs[1] = {0, 0, 0, 1};
    *c = VtgCurveVec4{{9, 9, 9, 9}, {-1, -1, -1, -1}, 0, guest::ToGuest(segs), guest::ToGuest(times), 0, 2};
    VtgVector out;
    VtgCurve__EvalVec4(c, &out, 2.0f);
    EXPECT_FLOAT_EQ(out.w, 9.0f);
    EXPECT_FLOAT_EQ(out.y, 4.0f);
    VtgCurve__EvalVec4(c, &out, 12.0f);
    EXPECT_FLOAT_EQ(out.x, 9.0f);

    // nodes[0]: list whose first child nodes[1] lists two parameters nodes[2], nodes[3].
    *value = {5, 6, 7, 8};
    nodes[0] = VtgChunk{{}, VtgChunk__MakeInfo(0, 1), &nodes[1], {}};
    nodes[1] = VtgChunk{{}, VtgChunk__MakeInfo(0, 2), &nodes[2], {}};
    // This parameter has both a static value and a child with a curve, and the curve wins: z is 3
    // * 2 = 6, not 7.
    nodes[2] = VtgChunk{reinterpret_cast<uint8_t*>(value), VtgChunk__MakeInfo(0, 1), &nodes[4], {}};
    nodes[3] = VtgChunk{reinterpret_cast<uint8_t*>(value), 0, {}, {}};
    nodes[4] = VtgChunk{reinterpret_cast<uint8_t*>(c), 0, {}, {}};
    VtgVector two[2];
    EXPECT_EQ(VtgParamList__EvalVec4(&nodes[0], two, 2.0f), 2u);
    EXPECT_FLOAT_EQ(two[0].z, 6.0f);  // the curve
    EXPECT_FLOAT_EQ(two[1].z, 7.0f);  // the static value
    // Adds the weighted values to what two already holds: x goes from 5 to 5 + 0.5 * 5 = 7.5.
    EXPECT_EQ(VtgParamList__AccumulateVec4(&nodes[0], two, 2.0f, 0.5f), 2u);
    EXPECT_FLOAT_EQ(two[1].x, 7.5f);
    EXPECT_FLOAT_EQ(VtgParam__EvalScalar(&nodes[3], 0.0f), 5.0f);
}

// Records in a file are 4-byte aligned: a static vector off a 16-byte boundary reads whole.
TEST(VtgCurve, StaticValuesOffTheVectorAlignmentRead) {
    auto* bytes = TestGuest<float>(2048);
    float* value = bytes + 1;
    value[0] = 1, value[1] = 2, value[2] = 3, value[3] = 4;
    // The info word is 0, so there is no curve child and the static value is read.
    const VtgChunk param{reinterpret_cast<uint8_t*>(value), 0, {}, {}};
    VtgVector out;
    VtgParam__EvalVec4(&param, &out, 0.0f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.w, 4.0f);
    EXPECT_FLOAT_EQ(VtgParam__EvalScalar(&param, 0.0f), 1.0f);
}

}  // namespace
