// Shared by the motion evaluation and blending files: host views of a
// relocated motion's tables and the single-track evaluation.
#pragma once

#include "vtg/VtgMotionEval.h"

namespace vtgmotion {

// The tables of one motion, resolved once per call. Every index into them was
// checked against the file when it was relocated.
struct MotionView {
    explicit MotionView(const VtgMotion *m);
    VtgVector Value(int channel, uint16_t index) const;
    void ReadKey(const uint16_t *key, uint32_t set, VtgPose *out) const;

    const VtgMotion *motion;
    uint16_t flags;
    bool quantised3[3];         // per channel: translation, rotation, scale
    uint32_t channels;          // 2 without a scale channel
    uint32_t need;              // indices a key must hold to be evaluated
    const float *values;
    const uint8_t *vectors;
    const uint8_t *quantised;
    const VtgMotionTrack *tracks;   // all of them, or null when they are not wholly guest memory
};

uint32_t FindKeyIndex(const VtgMotionTrack &track, const float *pool, float t);
void EvalAt(const MotionView &mv, const VtgMotionTrack &track, uint32_t k, float t, uint32_t mode, VtgPose *out);
// The same with the track's key table already looked up (null: none).
uint32_t FindKeyIndexIn(const VtgMotionTrack &track, const uint16_t *keys, const float *pool, float t);
void EvalAtIn(const MotionView &mv, const VtgMotionTrack &track, const uint16_t *keys, uint32_t k, float t,
              uint32_t mode, VtgPose *out);
void InterpolateKeys(const MotionView &mv, const uint16_t *key, const uint16_t *next, VtgPose *out, uint32_t mode,
                     float u);
// false, out untouched, when track i has no keys.
bool EvalTrack(const MotionView &mv, uint32_t i, float t, uint32_t mode, VtgPose *out);

}  // namespace vtgmotion
