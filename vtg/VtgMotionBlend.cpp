// Motion blending: two motions track by track, poses blended or mixed with
// weights, and node matrices built from poses.
#include "vtg/VtgMotionEval.h"

#include <cstring>

#include "vtg/VtgMotionEvalLocal.h"

using namespace vtgmotion;

// Combines poses in two ways: two motions evaluated track by track and interpolated pair by pair,
// or many pose sets added up by weight. The pairwise calls run through Blend and BlendTracks and
// end in this interpolation. The sum needs a fixed order of clearing, accumulating once per set
// and normalising, which the Mix functions run as a whole. Pose, time and weight arrays share one
// index, the track number; only the matrix builder turns it into a node number.
void VtgMotion__BlendPose(VtgPose *out, const VtgPose *a, const VtgPose *b, float weight)
{
    VtgMath__Vec4Lerp(&out->translation, &a->translation, &b->translation, weight);
    VtgQuat__Slerp(&out->rotation, &a->rotation, &b->rotation, weight);
    VtgMath__Vec4Lerp(&out->scale, &a->scale, &b->scale, weight);
}

// When just one side has keys, its pose is copied whole and the weight is ignored. With neither,
// out keeps what it held, so a caller that needs a defined pose must fill it first.
void VtgMotion__BlendTracks(VtgPose *out, const VtgMotion *a, uint32_t trackA, const VtgMotion *b, uint32_t trackB,
                            uint32_t mode, float timeA, float timeB, float weight)
{
    VtgPose pa, pb;
    bool hasA = a && EvalTrack(MotionView(a), trackA, timeA, mode, &pa);
    bool hasB = b && EvalTrack(MotionView(b), trackB, timeB, mode, &pb);
    if (hasA && hasB)
        VtgMotion__BlendPose(out, &pa, &pb, weight);
    else if (hasA)
        *out = pa;
    else if (hasB)
        *out = pb;
}

namespace {

// An array, when given, overrides the scalar beside it for each track. The loop follows A's
// tracks, so a null A writes nothing even if B is valid, and B's tracks beyond that count are
// ignored.
void Blend(const VtgMotion *a, VtgPose *out, const float *timesA, float timeA, const VtgMotion *b,
           const float *timesB, float timeB, const float *weights, float weight, uint32_t mode)
{
    if (!a) return;
    for (uint32_t i = 0; i < a->trackCount; i++)
        VtgMotion__BlendTracks(&out[i], a, i, b, i, mode, timesA ? timesA[i] : timeA, timesB ? timesB[i] : timeB,
                               weights ? weights[i] : weight);
}

}  // namespace

void VtgMotion__BlendMotions(const VtgMotion *a, VtgPose *out, const VtgMotion *b, uint32_t mode, float timeA,
                             float timeB, float weight)
{
    Blend(a, out, nullptr, timeA, b, nullptr, timeB, nullptr, weight, mode);
}

void VtgMotion__BlendMotionsWeights(const VtgMotion *a, VtgPose *out, const VtgMotion *b, const float *weights,
                                    uint32_t mode, float timeA, float timeB)
{
    Blend(a, out, nullptr, timeA, b, nullptr, timeB, weights, 0.0f, mode);
}

void VtgMotion__BlendMotionsTimes(const VtgMotion *a, VtgPose *out, const float *timesA, const VtgMotion *b,
                                  const float *timesB, uint32_t mode, float weight)
{
    Blend(a, out, timesA, 0.0f, b, timesB, 0.0f, nullptr, weight, mode);
}

void VtgMotion__BlendMotionsTimesWeights(const VtgMotion *a, VtgPose *out, const float *timesA, const VtgMotion *b,
                                         const float *timesB, const float *weights, uint32_t mode)
{
    Blend(a, out, timesA, 0.0f, b, timesB, 0.0f, weights, 0.0f, mode);
}

// Names must match position by position. A track without a name fails the test even against
// itself; two motions without tracks pass.
int VtgMotion__HasSameTracks(const VtgMotion *a, const VtgMotion *b)
{
    if (!a || !b || a->trackCount != b->trackCount) return 0;
    for (uint32_t i = 0; i < a->trackCount; i++) {
        const VtgMotionTrack *ta = VtgMotion__GetTrack(a, i), *tb = VtgMotion__GetTrack(b, i);
        const char *na = ta ? ta->name.get() : nullptr, *nb = tb ? tb->name.get() : nullptr;
        if (!na || !nb || std::strcmp(na, nb) != 0) return 0;
    }
    return 1;
}

// A zero quaternion is no rotation but the right start for a sum: its dot product with the first
// pose is 0, so that pose is added unflipped.
void VtgMotion__ClearPoses(VtgPose *poses, uint32_t count) { std::memset(static_cast<void *>(poses), 0, count * sizeof(VtgPose)); }

namespace {

void Accumulate(VtgPose *acc, uint32_t count, const VtgPose *poses, const float *weights, float weight)
{
    for (uint32_t i = count; i-- > 0;) {
        float w = weights ? weights[i] : weight;
        const VtgQuat &q = poses[i].rotation;
        VtgQuat r = {q.x * w, q.y * w, q.z * w, q.w * w};
        VtgQuat &a = acc[i].rotation;
        // q and -q are the same rotation but would cancel in a sum, so the term is flipped to the
        // accumulator's side. Example: 0.5 in a.w and -0.5 in r.w give a dot of -0.25, so s is -1
        // and a.w becomes 1 instead of 0.
        float s = VtgQuat__Dot(&a, &r) < 0.0f ? -1.0f : 1.0f;
        a = {a.x + s * r.x, a.y + s * r.y, a.z + s * r.z, a.w + s * r.w};
        VtgVector t, sc;
        VtgMath__Vec4Scale(&t, &poses[i].translation, w);
        VtgMath__Vec4Add(&acc[i].translation, &acc[i].translation, &t);
        VtgMath__Vec4Scale(&sc, &poses[i].scale, w);
        VtgMath__Vec4Add(&acc[i].scale, &acc[i].scale, &sc);
    }
}

}  // namespace

void VtgMotion__AccumulatePoses(VtgPose *acc, uint32_t count, const VtgPose *poses, float weight)
{
    Accumulate(acc, count, poses, nullptr, weight);
}

void VtgMotion__AccumulatePosesWeights(VtgPose *acc, uint32_t count, const VtgPose *poses, const float *weights)
{
    Accumulate(acc, count, poses, weights, 0.0f);
}

// Translation and scale stay plain weighted sums, so the weights have to add up to 1 to keep size:
// two sets of scale 1 at weight 0.4 leave 0.8.
void VtgMotion__NormalizePoses(VtgPose *poses, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        VtgQuat &q = poses[i].rotation;
        // A mix whose weights cancel leaves no rotation to normalise.
        if (VtgQuat__Dot(&q, &q) == 0.0f)
            VtgQuat__Identity(&q);
        else
            VtgQuat__Normalize(&q, &q);
    }
}

void VtgMotion__MixPoses(VtgPose *out, uint32_t count, uint32_t sets, const VtgPose *const *poseSets,
                         const float *weights)
{
    VtgMotion__ClearPoses(out, count);
    for (uint32_t s = 0; s < sets; s++) VtgMotion__AccumulatePoses(out, count, poseSets[s], weights[s]);
    VtgMotion__NormalizePoses(out, count);
}

void VtgMotion__MixPosesWeights(VtgPose *out, uint32_t count, uint32_t sets, const VtgPose *const *poseSets,
                                const float *const *weights)
{
    VtgMotion__ClearPoses(out, count);
    for (uint32_t s = 0; s < sets; s++) VtgMotion__AccumulatePosesWeights(out, count, poseSets[s], weights[s]);
    VtgMotion__NormalizePoses(out, count);
}

// Example: {2, 5, 0xFFFF} puts pose 0 in matrix 5 and drops pose 1. Matrices of nodes not listed
// stay as they were.
void VtgMotion__BuildNodeMatrices(const VtgPose *poses, VtgMatrix *matrices, const uint16_t *trackToNode)
{
    uint32_t count = trackToNode[0];
    for (uint32_t i = 0; i < count; i++) {
        uint16_t node = trackToNode[1 + i];
        if (node == 0xFFFF) continue;
        const VtgPose &p = poses[i];
        VtgMatrix &m = matrices[node];
        // Must come before the scaling, which multiplies the columns stored here and leaves col[3]
        // as built.
        VtgQuat__ToMatrix(&m, &p.rotation, &p.translation);
        // Exact tests: unscaled nodes cost no multiplication.
        if (p.scale.x != 1.0f) VtgMath__Vec4Scale(&m.col[0], &m.col[0], p.scale.x);
        if (p.scale.y != 1.0f) VtgMath__Vec4Scale(&m.col[1], &m.col[1], p.scale.y);
        if (p.scale.z != 1.0f) VtgMath__Vec4Scale(&m.col[2], &m.col[2], p.scale.z);
    }
}
