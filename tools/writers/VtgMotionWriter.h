// Writer of evaluable motion files (".vtm"): tracks of keys with their
// translation, rotation, scale and control sets, plain or quantised.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

using Vec4 = std::array<float, 4>;

struct MotionKey {
    float time = 0;
    Vec4 t = {0, 0, 0, 1}, r = {0, 0, 0, 1}, s = {1, 1, 1, 1};
    // Control sets A and B (written unless the motion has flag bit 2).
    Vec4 at = {}, ar = {0, 0, 0, 1}, as = {};
    Vec4 bt = {}, br = {0, 0, 0, 1}, bs = {};
};
struct MotionTrackDesc {
    std::string name;
    std::vector<MotionKey> keys;        // ascending times
};
struct EvalMotionDesc {
    uint16_t flags = 0;                 // bit 0/3/4 quantise, bit 1 no scale, bit 2 no controls
    float length = 1.0f;
    std::vector<MotionTrackDesc> tracks;
    Vec4 translationScale = {1, 1, 1, 1}, translationBias = {0, 0, 0, 0};
    Vec4 scaleScale = {1, 1, 1, 1}, scaleBias = {0, 0, 0, 0};
};

// The file in offset form. Reciprocal intervals are computed from the times;
// the last key's is 0.
std::vector<uint8_t> WriteEvalMotion(const EvalMotionDesc &desc);

}  // namespace writers
