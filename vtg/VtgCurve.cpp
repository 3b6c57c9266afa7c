// Key curve evaluation. Tables come from model files, so every table address
// is checked against guest memory before it is read.
#include "vtg/VtgCurve.h"

// Binary search over ascending times. With keys 0, 10 and 20, t = 12 ends with hi at 1, the key at
// 10. The negated comparison also sends a NaN t to -1.
int32_t VtgCurve__FindKey(const float* times, uint32_t count, float t) {
    if (count == 0 || !(t >= times[0])) return -1;
    int32_t lo = 0, hi = static_cast<int32_t>(count) - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (times[mid] == t) return mid;
        if (times[mid] < t) lo = mid + 1;
        else hi = mid - 1;
    }
    return hi;
}

float VtgCurve__Eval(const VtgCurve* c, float t) {
    const auto* times = guest::FromGuest<const float>(c->times, c->count);
    if (c->count == 0 || !times) return c->before;
    const int32_t i = VtgCurve__FindKey(times, c->count, t);
    if (i < 0) return c->before;
    // N keys have N - 1 segments, so the last key has none and its value applies from that time
    // on. A single key therefore never reads the segment table.
    if (i >= c->count - 1) return c->after;
    const auto* seg = guest::FromGuest<const float>(c->segments, 2u * (c->count - 1));
    if (!seg) return c->before;
    // The intercept belongs to absolute time, so t is not made relative to the key.
    return seg[2 * i] * t + seg[2 * i + 1];
}

void VtgCurve__EvalVec4(const VtgCurveVec4* c, VtgVector* out, float t) {
    const auto* times = guest::FromGuest<const float>(c->times, c->count);
    // A missing table or no keys joins the below-first-key case, so all three give the before
    // value.
    const int32_t i = c->count == 0 || !times ? -1 : VtgCurve__FindKey(times, c->count, t);
    if (i < 0) {
        *out = c->before;
        return;
    }
    if (i >= c->count - 1) {
        *out = c->after;
        return;
    }
    const auto* seg = guest::FromGuest<const VtgVector>(c->segments, 2u * (c->count - 1));
    if (!seg) {
        *out = c->before;
        return;
    }
    VtgVector v;
    VtgMath__Vec4Scale(&v, &seg[2 * i], t);
    VtgMath__Vec4Add(out, &v, &seg[2 * i + 1]);
}
