// Motion evaluation: the key search, reading keys from the shared value
// tables (plain or quantised) and interpolating one track's pose.
#include "vtg/VtgMotionEval.h"

#include <cstring>

#include "vtg/VtgLanes.h"
#include "vtg/VtgMotionEvalLocal.h"

namespace {

// The order is fixed by the data: it is the order of the value indices inside a key, and bit[] and
// quantised3[] are indexed by it too.
enum Channel { kTranslation, kRotation, kScale };

uint32_t ChannelCount(uint16_t flags) { return (flags & kVtgMotionNoScale) ? 2 : 3; }

bool Quantised(uint16_t flags, int channel)
{
    static const uint16_t bit[3] = {kVtgMotionQuantTranslation, kVtgMotionQuantRotation, kVtgMotionQuantScale};
    return (flags & bit[channel]) != 0;
}

}  // namespace

namespace vtgmotion {

// Gathers what each track's evaluation needs, so the flags are decoded and the guest addresses
// translated once per motion. The Ptr32 fields are used as addresses, so the motion must already
// be relocated. A table the motion lacks becomes null.
MotionView::MotionView(const VtgMotion *m)
{
    motion = m;
    flags = m->flags;
    channels = ChannelCount(flags);
    need = VtgMotion__KeyIndexCount(flags);
    for (int c = 0; c < 3; c++) quantised3[c] = Quantised(flags, c);
    values = m->values ? guest::FromGuest<float>(m->values.addr) : nullptr;
    vectors = m->vectors ? guest::FromGuest<uint8_t>(m->vectors.addr) : nullptr;
    quantised = m->quantised ? guest::FromGuest<uint8_t>(m->quantised.addr) : nullptr;
    tracks = m->tracks ? guest::FromGuest<VtgMotionTrack>(m->tracks.addr, m->trackCount) : nullptr;
}

// Inline: a pose reads three of these per key and two or four keys per track.
[[gnu::always_inline]] inline VtgVector MotionView::Value(int channel, uint16_t index) const
{
    // The index is used as it stands; VtgMotion__CheckEvalData is where indices are tested against
    // the tables.
    VtgVector v;
    if (!quantised3[channel]) {
        std::memcpy(&v, vectors + index * 16u, 16);
        return v;
    }
    int16_t q[4];
    std::memcpy(q, quantised + index * 8u, 8);
    // Maps s16 to -1.0 up to just under 1.0. A rotation is used in that form, while the other
    // channels are stretched by the motion's scale and bias: 16384 gives 0.5, and with scale 4 and
    // bias 1 the result is 3.
    float f[4] = {q[0] / 32768.0f, q[1] / 32768.0f, q[2] / 32768.0f, q[3] / 32768.0f};
    if (channel == kRotation) return {f[0], f[1], f[2], f[3]};
    const VtgVector &s = channel == kTranslation ? motion->translationScale : motion->scaleScale;
    const VtgVector &b = channel == kTranslation ? motion->translationBias : motion->scaleBias;
    return {f[0] * s.x + b.x, f[1] * s.y + b.y, f[2] * s.z + b.z, f[3] * s.w + b.w};
}

// Value set 0 is the key's own, 1 control set A, 2 control set B.
[[gnu::always_inline]] inline void MotionView::ReadKey(const uint16_t *key, uint32_t set, VtgPose *out) const
{
    // The first two indices are the key's time and its reciprocal interval; the value sets follow,
    // each one index per channel. With three channels, set 2 starts at index 8; with two, at index
    // 6.
    const uint16_t *idx = key + 2 + set * channels;
    VtgVector r = Value(kRotation, idx[1]);
    out->translation = Value(kTranslation, idx[0]);
    out->rotation = {r.x, r.y, r.z, r.w};
    out->scale = channels == 3 ? Value(kScale, idx[2]) : VtgVector{1, 1, 1, 1};
}

// The track's whole key table, or null when it is not guest memory.
// Inline with the search and the key read below: every track of every pose
// goes through them.
[[gnu::always_inline]] inline const uint16_t *KeyTable(const VtgMotionTrack &track)
{
    // The cast keeps the product unsigned: 65535 * 65535 fits uint32_t but would overflow int.
    return guest::FromGuest<uint16_t>(track.keys.addr, uint32_t(track.keyCount) * track.keyStride);
}

// Returns the key that starts the interval holding t: 0 at or before the first time or without a
// table, n - 1 at or after the last. With times 0, 1, 2, 3, 4 and t = 3.5, k starts at 2 with step
// 2, moves to 4, is clamped to 3 and matches there. A t equal to an inner key's time may yield the
// key before it; evaluation then gets u = 0 and lands on the same pose.
[[gnu::always_inline]] inline uint32_t FindIn(const VtgMotionTrack &track, const uint16_t *keys, const float *pool,
                                              float t)
{
    uint32_t n = track.keyCount, stride = track.keyStride;
    if (!keys) return 0;
    auto time = [&](uint32_t k) { return pool[keys[k * stride]]; };
    if (n <= 1 || t <= time(0)) return 0;
    if (time(n - 1) <= t) return n - 1;
    // Halving search. Clamping and the round limit only matter for key times
    // out of order, which must not trap or leave the table.
    int32_t k = int32_t(n / 2), step = int32_t((n + 3) / 4), last = int32_t(n) - 2;
    for (uint32_t round = 0; round < 2 * n + 32; round++) {
        // last is n - 2, so the read of key k + 1 below stays inside the table.
        if (k > last) k = last;
        if (k < 0) k = 0;
        if (t < time(uint32_t(k)))
            k -= step;
        else if (t <= time(uint32_t(k) + 1))
            return uint32_t(k);
        else
            k += step;
        // The step never falls to 0, or k would stop moving before it reached its interval.
        if (step > 1) step /= 2;
    }
    // k was moved after its last clamp, so it is clamped once more before it is returned.
    return uint32_t(k > last ? last : k < 0 ? 0 : k);
}

uint32_t FindKeyIndex(const VtgMotionTrack &track, const float *pool, float t)
{
    return FindKeyIndexIn(track, KeyTable(track), pool, t);
}

// For callers that already hold the key table, which saves translating its address again.
uint32_t FindKeyIndexIn(const VtgMotionTrack &track, const uint16_t *keys, const float *pool, float t)
{
    return FindIn(track, keys, pool, t);
}

// Key k of the track at time t. Nothing past the last key is read.
[[gnu::always_inline]] inline void EvalIn(const MotionView &mv, const VtgMotionTrack &track, const uint16_t *keys,
                                          uint32_t k, float t, uint32_t mode, VtgPose *out)
{
    // Leaves out untouched when there is no table or no such key.
    if (!keys || k >= track.keyCount) return;
    const uint16_t *key = keys + k * track.keyStride;
    float tk = mv.values[key[0]];
    // u runs backwards: 1 at this key, 0 at the next. With a key time of 2, a reciprocal interval
    // of 0.5 and t = 2.5, u is 1 - 0.5 * 0.5 = 0.75. Times before the key keep 1, and times past
    // the next key are held at 0.
    float u = 1.0f;
    if (!(t < tk)) {
        u = 1.0f - (t - tk) * mv.values[key[1]];
        if (u < 0.0f) u = 0.0f;
    }
    // Exactly on the key, or on the last one, its own values are the answer. The last key has no
    // successor to interpolate towards.
    if (u == 1.0f || k + 1 >= track.keyCount) {
        mv.ReadKey(key, 0, out);
        return;
    }
    // Without control sets, a channel asking for the curve (2) falls back to linear (1): 0x212
    // becomes 0x111. Otherwise ReadKey would take indices from beyond the key's own.
    if (mv.flags & kVtgMotionNoControls) mode = (mode & ~0x222u) | (mode & 0x222u) >> 1;
    InterpolateKeys(mv, key, key + track.keyStride, out, mode, u);
}

void EvalAt(const MotionView &mv, const VtgMotionTrack &track, uint32_t k, float t, uint32_t mode, VtgPose *out)
{
    EvalAtIn(mv, track, KeyTable(track), k, t, mode, out);
}

void EvalAtIn(const MotionView &mv, const VtgMotionTrack &track, const uint16_t *keys, uint32_t k, float t,
              uint32_t mode, VtgPose *out)
{
    EvalIn(mv, track, keys, k, t, mode, out);
}

// Mixes two neighbouring keys, with u = 1 giving key and u = 0 giving next. mode holds four bits
// per channel: translation lowest, then rotation, then scale. In each, 0 takes the nearer key, 1
// is linear (slerp for rotation), 2 follows the controls and other values hold the first key. The
// caller must already have removed kind 2 for motions without controls, as EvalIn does.
void InterpolateKeys(const MotionView &mv, const uint16_t *key, const uint16_t *next, VtgPose *out, uint32_t mode,
                     float u)
{
    VtgPose p0, p1, a, b;
    mv.ReadKey(key, 0, &p0);
    mv.ReadKey(next, 0, &p1);
    // Both control sets come from the first key, which describes the whole interval up to the
    // next. If no channel has bit 1 set, a and b stay unread, since kind 2 cannot then occur.
    if (mode & 0x222) {
        mv.ReadKey(key, 1, &a);
        mv.ReadKey(key, 2, &b);
    }
    // The curve's weights only for a channel that follows its controls.
    float h00 = 0, h01 = 0, h10 = 0, h11 = 0;
    if (mode & 0x222) {
        float u2 = u * u, u3 = u2 * u;
        // Hermite weights in u, so h00 belongs to the next key and h01 to this one. At u = 1 only
        // h01 is 1 and the rest are 0; at u = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
        h00 = 2 * u3 - 3 * u2 + 1, h01 = -2 * u3 + 3 * u2, h10 = u3 - 2 * u2 + u, h11 = u3 - u2;
    }
    auto vector = [&](uint32_t kind, const VtgVector &v0, const VtgVector &v1, const VtgVector &ca,
                      const VtgVector &cb, VtgVector *o) {
        switch (kind) {
        case 0: *o = u > 0.5f ? v0 : v1; break;
        case 1: vtglanes::Store(o, vtglanes::Lerp(vtglanes::Load(v0), vtglanes::Load(v1), u)); break;
        case 2:
            *o = {v1.x * h00 + v0.x * h01 + ca.x * h10 + cb.x * h11, v1.y * h00 + v0.y * h01 + ca.y * h10 + cb.y * h11,
                  v1.z * h00 + v0.z * h01 + ca.z * h10 + cb.z * h11, v1.w * h00 + v0.w * h01 + ca.w * h10 + cb.w * h11};
            break;
        default: *o = v0; break;
        }
    };
    vector(mode & 0xF, p0.translation, p1.translation, a.translation, b.translation, &out->translation);
    switch (mode >> 4 & 0xF) {
    case 0: out->rotation = u > 0.5f ? p0.rotation : p1.rotation; break;
    case 1: VtgQuat__Slerp(&out->rotation, &p0.rotation, &p1.rotation, u); break;
    // Set B goes in before set A: as in the curve above, B belongs to this key's end and A to the
    // next key's end.
    case 2: VtgQuat__Squad(&out->rotation, &p0.rotation, &p1.rotation, &b.rotation, &a.rotation, u); break;
    default: out->rotation = p0.rotation; break;
    }
    if (mv.channels == 3)
        vector(mode >> 8 & 0xF, p0.scale, p1.scale, a.scale, b.scale, &out->scale);
    else
        out->scale = {1, 1, 1, 1};
}

// Finds the key for t and evaluates it into out. Returns false, with out untouched, when the track
// is missing, has no keys, or has keys too short for the motion's flags, or when there is no value
// pool.
bool EvalTrack(const MotionView &mv, uint32_t i, float t, uint32_t mode, VtgPose *out)
{
    const VtgMotionTrack *track =
        mv.tracks && i < mv.motion->trackCount ? &mv.tracks[i] : VtgMotion__GetTrack(mv.motion, i);
    if (!track || !track->keys || !track->keyCount || track->keyStride < mv.need || !mv.values) return false;
    const uint16_t *keys = KeyTable(*track);
    EvalIn(mv, *track, keys, FindIn(*track, keys, mv.values, t), t, mode, out);
    return true;
}

}  // namespace vtgmotion

using namespace vtgmotion;

// Two time indices plus one index per channel and value set: 11 with scale and controls, 8 without
// scale, 5 without controls, 4 without either. A track with a smaller stride is not evaluated.
uint32_t VtgMotion__KeyIndexCount(uint16_t flags)
{
    return 2 + ChannelCount(flags) * ((flags & kVtgMotionNoControls) ? 1 : 3);
}

// Walks every index that evaluation or the key search would follow and returns the name of the
// first part that lies outside the image, or null if none does. A motion without tracks passes.
const char *VtgMotion__CheckEvalData(const VtgMotion *m, const VtgImage &image, guest::GuestAddr from)
{
    if (!m->tracks || !m->trackCount) return nullptr;
    // from is added to stored offsets, but 0 stays 0 because it marks an absent table.
    auto at = [&](uint32_t v) { return v ? from + v : 0; };
    const auto *tracks = guest::FromGuest<VtgMotionTrack>(at(m->tracks.addr), m->trackCount);
    if (!tracks) return "track records";
    uint32_t need = VtgMotion__KeyIndexCount(m->flags), channels = ChannelCount(m->flags);
    guest::GuestAddr values = at(m->values.addr);
    guest::GuestAddr tables[3] = {at(m->vectors.addr), at(m->quantised.addr), 0};
    for (uint32_t i = 0; i < m->trackCount; i++) {
        const VtgMotionTrack &t = tracks[i];
        if (!t.keys || !t.keyCount || !t.keyStride) continue;
        // A track too short to evaluate is skipped by evaluation; the key
        // search may still read its times.
        bool evaluable = t.keyStride >= need;
        if (!values) {
            if (evaluable) return "value pool";
            continue;
        }
        guest::GuestAddr keysAt = at(t.keys.addr);
        // The size is computed in 64 bits, as 65535 * 65535 * 2 would wrap in 32. This comes
        // before the keys are read.
        if (!image.Holds(keysAt, uint64_t(t.keyCount) * t.keyStride * 2)) return "key table";
        const auto *keys = guest::FromGuest<uint16_t>(keysAt, uint32_t(t.keyCount) * t.keyStride);
        for (uint32_t k = 0; k < t.keyCount; k++) {
            const uint16_t *key = keys + k * t.keyStride;
            if (!image.Holds(values + key[0] * 4u, 4)) return "key time index";
            if (!evaluable) continue;
            if (!image.Holds(values + key[1] * 4u, 4)) return "key time index";
            for (uint32_t j = 2; j < need; j++) {
                // Channels repeat in each value set: with three channels, index 9 gives 7 % 3 = 1,
                // the rotation of set 2.
                int channel = int((j - 2) % channels);
                bool q = Quantised(m->flags, channel);
                guest::GuestAddr table = tables[q ? 1 : 0];
                uint32_t size = q ? 8 : 16;
                if (!table || !image.Holds(table + key[j] * size, size)) return "key value index";
            }
        }
    }
    return nullptr;
}

float VtgMotion__GetLength(const VtgMotion *motion) { return motion ? motion->length : 0.0f; }

// Returns a pointer to the key itself, which VtgMotion__EvalKey accepts. Only the time index is
// read, so a stride too short for evaluation is still allowed here.
const uint16_t *VtgMotion__FindKey(const VtgMotionTrack *track, const float *pool, float time)
{
    if (!track || !track->keys || !track->keyCount || !track->keyStride || !pool) return nullptr;
    const uint16_t *keys = KeyTable(*track);
    return keys ? keys + FindKeyIndex(*track, pool, time) * track->keyStride : nullptr;
}

// Evaluates from a bare key pointer by searching the tracks for the table that contains it.
// Returns 0 if none does.
int VtgMotion__EvalKey(const uint16_t *key, VtgPose *out, uint32_t mode, const VtgMotion *motion, float time)
{
    if (!key || !motion) return 0;
    MotionView mv(motion);
    if (!mv.values) return 0;
    // The key's track tells where its table ends, so k + 1 is never read past it.
    guest::GuestAddr a = guest::ToGuest(key);
    for (uint32_t i = 0; i < motion->trackCount; i++) {
        const VtgMotionTrack *t = VtgMotion__GetTrack(motion, i);
        if (!t || !t->keys || t->keyStride < mv.need) continue;
        uint32_t span = uint32_t(t->keyCount) * t->keyStride * 2, off = a - t->keys.addr;
        // The address must fall on the start of a key. With a stride of 11, or 22 bytes, an offset
        // of 44 is key 2, while 30 is rejected. An address below the table makes off wrap, which
        // the first test catches.
        if (a < t->keys.addr || off >= span || off % (t->keyStride * 2u)) continue;
        EvalAt(mv, *t, off / (t->keyStride * 2u), time, mode, out);
        return 1;
    }
    return 0;
}

// poses is indexed by track, so it needs trackCount entries. A track that EvalTrack refuses leaves
// its pose as it was.
void VtgMotion__ApplyToNodes(const VtgMotion *motion, VtgPose *poses, uint32_t mode, float time)
{
    if (!motion) return;
    MotionView mv(motion);
    for (uint32_t i = 0; i < motion->trackCount; i++) EvalTrack(mv, i, time, mode, &poses[i]);
}

void VtgMotion__ApplyToNodesTimes(const VtgMotion *motion, VtgPose *poses, const float *times, uint32_t mode)
{
    if (!motion) return;
    MotionView mv(motion);
    for (uint32_t i = 0; i < motion->trackCount; i++) EvalTrack(mv, i, times[i], mode, &poses[i]);
}

namespace {

// Shared body of the four blended variants. A non-null times or weights array is read per track
// and overrides the single value, which is why callers pass 0.0f beside it.
void BlendInto(const VtgMotion *motion, VtgPose *poses, const float *times, float time, const float *weights,
               float weight, uint32_t mode)
{
    if (!motion) return;
    MotionView mv(motion);
    for (uint32_t i = 0; i < motion->trackCount; i++) {
        VtgPose p;
        // The pose is both input and output of the blend, so successive calls layer several
        // motions onto the same poses. A refused track skips the blend.
        if (EvalTrack(mv, i, times ? times[i] : time, mode, &p))
            VtgMotion__BlendPose(&poses[i], &poses[i], &p, weights ? weights[i] : weight);
    }
}

}  // namespace

void VtgMotion__ApplyToNodesBlended(const VtgMotion *motion, VtgPose *poses, uint32_t mode, float time, float weight)
{
    BlendInto(motion, poses, nullptr, time, nullptr, weight, mode);
}

void VtgMotion__ApplyToNodesBlendedWeights(const VtgMotion *motion, VtgPose *poses, const float *weights,
                                           uint32_t mode, float time)
{
    BlendInto(motion, poses, nullptr, time, weights, 0.0f, mode);
}

void VtgMotion__ApplyToNodesBlendedTimes(const VtgMotion *motion, VtgPose *poses, const float *times, uint32_t mode,
                                         float weight)
{
    BlendInto(motion, poses, times, 0.0f, nullptr, weight, mode);
}

void VtgMotion__ApplyToNodesBlendedTimesWeights(const VtgMotion *motion, VtgPose *poses, const float *times,
                                                const float *weights, uint32_t mode)
{
    BlendInto(motion, poses, times, 0.0f, weights, 0.0f, mode);
}
