// Lists of vector parameters, evaluated into consecutive vectors.
#include "vtg/VtgCurve.h"

// Evaluates a chunk's list of vector parameters at t into consecutive vectors, either storing them
// or adding them with a weight; both ways return the count, and out needs room for that many.
uint32_t VtgParamList__EvalVec4(const VtgChunk* listChunk, VtgVector* out, float t) {
    const VtgChunk* list = VtgChunk__GetChild(listChunk, 0);
    const uint32_t n = list ? VtgChunk__GetCount(list) : 0;
    for (uint32_t i = 0; i < n; ++i) VtgParam__EvalVec4(VtgChunk__GetChild(list, i), &out[i], t);
    return n;
}

// Adds onto what out already holds, so the caller must fill it first.
uint32_t VtgParamList__AccumulateVec4(const VtgChunk* listChunk, VtgVector* out, float t, float weight) {
    const VtgChunk* list = VtgChunk__GetChild(listChunk, 0);
    const uint32_t n = list ? VtgChunk__GetCount(list) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        VtgVector v;
        VtgParam__EvalVec4(VtgChunk__GetChild(list, i), &v, t);
        VtgMath__Vec4Scale(&v, &v, weight);
        VtgMath__Vec4Add(&out[i], &out[i], &v);
    }
    return n;
}
