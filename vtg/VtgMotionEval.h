// Motion evaluation: poses of a relocated motion at a time, blending of poses
// and motions, weighted pose mixes and node matrices from poses.
#pragma once

#include <cstdint>

#include "vtg/VtgFileImage.h"
#include "vtg/VtgMotion.h"

// One track's pose; arrays of poses are indexed by track number.
struct alignas(16) VtgPose {
    VtgVector translation;      // w carried along
    VtgQuat rotation;
    VtgVector scale;            // w carried along
};
static_assert(sizeof(VtgPose) == 48);

// Motion header flags.
enum : uint16_t {
    kVtgMotionQuantRotation = 1 << 0,
    kVtgMotionNoScale = 1 << 1,
    kVtgMotionNoControls = 1 << 2,
    kVtgMotionQuantTranslation = 1 << 3,
    kVtgMotionQuantScale = 1 << 4,
};

// Mode word: a kind per channel, translation bits 0-3, rotation 4-7, scale
// 8-11. 0 nearest, 1 linear / slerp, 2 Hermite / squad, 3-15 key k's value.
inline constexpr uint32_t kVtgMotionModeGame = 0x122;

// u16 indices a key of this motion must hold for evaluation.
uint32_t VtgMotion__KeyIndexCount(uint16_t flags);
// Checks every index that evaluation follows (key times, intervals and value
// indices) against the image. from is added to the header and track fields
// (the image's address while they hold offsets, 0 once they hold addresses).
// A reason, or null when all of it lies inside the file.
const char *VtgMotion__CheckEvalData(const VtgMotion *m, const VtgImage &image, guest::GuestAddr from);

float VtgMotion__GetLength(const VtgMotion *motion);
const uint16_t *VtgMotion__FindKey(const VtgMotionTrack *track, const float *pool, float time);
int VtgMotion__EvalKey(const uint16_t *key, VtgPose *out, uint32_t mode, const VtgMotion *motion, float time);

void VtgMotion__ApplyToNodes(const VtgMotion *motion, VtgPose *poses, uint32_t mode, float time);
void VtgMotion__ApplyToNodesTimes(const VtgMotion *motion, VtgPose *poses, const float *times, uint32_t mode);
void VtgMotion__ApplyToNodesBlended(const VtgMotion *motion, VtgPose *poses, uint32_t mode, float time, float weight);
void VtgMotion__ApplyToNodesBlendedWeights(const VtgMotion *motion, VtgPose *poses, const float *weights,
                                           uint32_t mode, float time);
void VtgMotion__ApplyToNodesBlendedTimes(const VtgMotion *motion, VtgPose *poses, const float *times, uint32_t mode,
                                         float weight);
void VtgMotion__ApplyToNodesBlendedTimesWeights(const VtgMotion *motion, VtgPose *poses, const float *times,
                                                const float *weights, uint32_t mode);

// Two motions, track i against track i (A's track count).
void VtgMotion__BlendTracks(VtgPose *out, const VtgMotion *a, uint32_t trackA, const VtgMotion *b, uint32_t trackB,
                            uint32_t mode, float timeA, float timeB, float weight);
void VtgMotion__BlendMotions(const VtgMotion *a, VtgPose *out, const VtgMotion *b, uint32_t mode, float timeA,
                             float timeB, float weight);
void VtgMotion__BlendMotionsWeights(const VtgMotion *a, VtgPose *out, const VtgMotion *b, const float *weights,
                                    uint32_t mode, float timeA, float timeB);
void VtgMotion__BlendMotionsTimes(const VtgMotion *a, VtgPose *out, const float *timesA, const VtgMotion *b,
                                  const float *timesB, uint32_t mode, float weight);
void VtgMotion__BlendMotionsTimesWeights(const VtgMotion *a, VtgPose *out, const float *timesA, const VtgMotion *b,
                                         const float *timesB, const float *weights, uint32_t mode);
int VtgMotion__HasSameTracks(const VtgMotion *a, const VtgMotion *b);

// Pose arithmetic. BlendPose: weight 1 gives a, 0 gives b.
void VtgMotion__BlendPose(VtgPose *out, const VtgPose *a, const VtgPose *b, float weight);
void VtgMotion__ClearPoses(VtgPose *poses, uint32_t count);
void VtgMotion__AccumulatePoses(VtgPose *acc, uint32_t count, const VtgPose *poses, float weight);
void VtgMotion__AccumulatePosesWeights(VtgPose *acc, uint32_t count, const VtgPose *poses, const float *weights);
void VtgMotion__NormalizePoses(VtgPose *poses, uint32_t count);
void VtgMotion__MixPoses(VtgPose *out, uint32_t count, uint32_t sets, const VtgPose *const *poseSets,
                         const float *weights);
void VtgMotion__MixPosesWeights(VtgPose *out, uint32_t count, uint32_t sets, const VtgPose *const *poseSets,
                                const float *const *weights);
// trackToNode: count, then one node index per track (0xFFFF = none).
void VtgMotion__BuildNodeMatrices(const VtgPose *poses, VtgMatrix *matrices, const uint16_t *trackToNode);
