// Parameter chunks: a static value with an optional key curve as first child.
#include <cstring>

#include "vtg/VtgCurve.h"

namespace {

const uint8_t* CurveData(const VtgChunk* p) { return VtgChunk__GetData(VtgChunk__GetChild(p, 0)); }

}  // namespace

float VtgParam__EvalScalar(const VtgChunk* chunk, float t) {
    if (const uint8_t* curve = CurveData(chunk)) return VtgCurve__Eval(reinterpret_cast<const VtgCurve*>(curve), t);
    const uint8_t* value = VtgChunk__GetData(chunk);
    float v = 0.0f;
    if (value) std::memcpy(&v, value, sizeof v);
    return v;
}

void VtgParam__EvalVec4(const VtgChunk* chunk, VtgVector* out, float t) {
    if (const uint8_t* curve = CurveData(chunk)) {
        VtgCurve__EvalVec4(reinterpret_cast<const VtgCurveVec4*>(curve), out, t);
    } else if (const uint8_t* value = VtgChunk__GetData(chunk)) {
        // File records are only 4-byte aligned: never read them as an aligned vector.
        float v[4];
        std::memcpy(v, value, sizeof v);
        *out = VtgVector{v[0], v[1], v[2], v[3]};
    } else {
        *out = VtgVector{0, 0, 0, 0};
    }
}
