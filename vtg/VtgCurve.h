// Key curves: piecewise-linear animation curves of model files (colours, UV
// offsets, morph weights), and the parameter chunks that hold them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgMath.h"

// Scalar curve record (guest memory, pointer form).
struct VtgCurve {
    float after;                  // value after the last key
    float before;                 // before the first key, and with no keys
    uint32_t unused;
    guest::GuestAddr segments;    // {f32 slope, f32 intercept} per segment
    guest::GuestAddr times;       // f32 key times, ascending
    uint32_t unused2;
    uint16_t count;
};
static_assert(sizeof(VtgCurve) == 28);

struct alignas(16) VtgCurveVec4 {
    VtgVector after;
    VtgVector before;
    uint32_t unused;
    guest::GuestAddr segments;    // {4 f32 slopes, 4 f32 intercepts} per segment
    guest::GuestAddr times;
    uint32_t unused2;
    uint16_t count;
};
static_assert(sizeof(VtgCurveVec4) == 64 && offsetof(VtgCurveVec4, count) == 48);

// Index of the last key time not above t; -1 below the first key (or no keys).
int32_t VtgCurve__FindKey(const float* times, uint32_t count, float t);
float VtgCurve__Eval(const VtgCurve* curve, float t);
void VtgCurve__EvalVec4(const VtgCurveVec4* curve, VtgVector* out, float t);

// Parameter chunks (pointer form): the first child's curve when present, else
// the chunk's static value.
float VtgParam__EvalScalar(const VtgChunk* chunk, float t);
void VtgParam__EvalVec4(const VtgChunk* chunk, VtgVector* out, float t);
// Each child of the list chunk's first child into out[i]; Accumulate adds
// weight x value instead. Returns the number of values.
uint32_t VtgParamList__EvalVec4(const VtgChunk* listChunk, VtgVector* out, float t);
uint32_t VtgParamList__AccumulateVec4(const VtgChunk* listChunk, VtgVector* out, float t, float weight);
