// Motion files (".vtm"): header and track layout, relocation and the track
// and key lookups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vtg/VtgChunk.h"
#include "vtg/VtgMath.h"

inline constexpr uint32_t kVtgMotionVersion = 0x20001;

struct VtgMotionTrack {
    Ptr32<const char> name;     // the model node it animates
    uint16_t keyStride;         // u16 indices per key
    uint16_t keyCount;
    Ptr32<uint16_t> keys;       // per key, stride indices; the first is the value-pool index of its time
};
static_assert(sizeof(VtgMotionTrack) == 12);

// Offsets count from the start of the file.
struct VtgMotion {
    char tag[8];                // "VTG_VTM"
    uint32_t version;
    uint32_t unused12;
    uint16_t flags;
    uint16_t keyStride;
    uint16_t trackCount;
    uint16_t state;             // 1 offsets, 0 addresses
    float length;
    Ptr32<VtgMotionTrack> tracks;
    Ptr32<VtgVector> vectors;   // 16-byte vectors and quaternions
    Ptr32<float> values;        // key times and reciprocal intervals
    Ptr32<int16_t> quantised;   // 8-byte entries of four s16
    uint32_t unused44;
    VtgVector translationScale;
    VtgVector translationBias;
    VtgVector scaleScale;
    VtgVector scaleBias;
};
static_assert(sizeof(VtgMotion) == 112 && offsetof(VtgMotion, tracks) == 28 &&
              offsetof(VtgMotion, translationScale) == 48 && offsetof(VtgMotion, scaleBias) == 96);

int VtgMotion__Check(const VtgMotion *file);
int VtgMotion__CheckVersion(const VtgMotion *file);
// 3 wrong tag, 4 wrong version, 5 an offset or key outside the file (then
// nothing is changed), else 0. size is the file's size in bytes.
int VtgMotion__Relocate(VtgMotion *file, uint32_t size);
int VtgMotion__Unrelocate(VtgMotion *file, uint32_t size);
uint32_t VtgMotion__GetTrackCount(const VtgMotion *file);
const char *VtgMotion__GetTrackName(const VtgMotion *file, uint32_t i);
int VtgMotion__FindTrack(const VtgMotion *file, const char *name);
VtgMotionTrack *VtgMotion__GetTrack(const VtgMotion *file, uint32_t i);
uint32_t VtgMotion__GetKeyCount(const VtgMotion *file, uint32_t i);
float VtgMotion__GetKeyTime(const VtgMotion *file, uint32_t track, uint32_t key);
uint32_t VtgMotion__GetKeyTimes(const VtgMotion *file, float *out, uint32_t track);
