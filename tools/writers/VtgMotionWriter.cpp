// Evaluable motion files: keys become index lists into the vector, quantised
// and value tables, laid out as the motion evaluation reads them.
#include "tools/writers/VtgMotionWriter.h"

#include <cmath>
#include <cstring>

#include "tools/writers/ImageBuilder.h"

namespace writers {
namespace {

// Maps -1..1 to 16 bits and clamps what falls outside: 0.5 gives 16384, while 1.0 would give 32768
// and is held at 32767.
int16_t Quantise(float v)
{
    float q = std::round(v * 32768.0f);
    return int16_t(q > 32767.0f ? 32767 : q < -32768.0f ? -32768 : q);
}

// The value pools shared by every track of a motion. Each call appends an entry, even for a
// repeated value, and returns its index. Indices are 16 bits wide, so keys can address 65536
// entries per pool.
struct Tables {
    std::vector<Vec4> vectors;
    std::vector<std::array<int16_t, 4>> quantised;
    std::vector<float> values;

    uint16_t Plain(const Vec4 &v)
    {
        vectors.push_back(v);
        return uint16_t(vectors.size() - 1);
    }
    uint16_t Quant(const Vec4 &v, const Vec4 &scale, const Vec4 &bias)
    {
        std::array<int16_t, 4> q;
        // A component of 3 with bias 1 and scale 4 becomes 0.5 and is stored as 16384. A zero
        // scale stores 0 instead of dividing by it.
        for (size_t i = 0; i < 4; i++) q[i] = Quantise(scale[i] != 0 ? (v[i] - bias[i]) / scale[i] : 0.0f);
        quantised.push_back(q);
        return uint16_t(quantised.size() - 1);
    }
    uint16_t Value(float f)
    {
        values.push_back(f);
        return uint16_t(values.size() - 1);
    }
};

template <class T>
std::vector<uint8_t> Bytes(const std::vector<T> &v)
{
    std::vector<uint8_t> b(v.size() * sizeof(T));
    if (!b.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

}  // namespace

std::vector<uint8_t> WriteEvalMotion(const EvalMotionDesc &d)
{
    bool scale = !(d.flags & 2), controls = !(d.flags & 4);
    // Counts the 16-bit indices per key: time and reciprocal interval, then one per channel and
    // set. With scale and controls that is 2 + 3 * 3 = 11, with neither 2 + 2 = 4.
    uint16_t stride = uint16_t(2 + (scale ? 3 : 2) * (controls ? 3 : 1));
    const Vec4 one = {1, 1, 1, 1}, zero = {0, 0, 0, 0};
    Tables tab;
    auto put = [&](int channel, const Vec4 &v) -> uint16_t {
        // Quantise flags in channel order: translation, rotation, scale. Control sets go through
        // the same choice as the key values. Rotation takes unit scale and zero bias, since the
        // header has room for the translation and scale pairs alone.
        static const uint16_t bit[3] = {8, 1, 16};
        if (!(d.flags & bit[channel])) return tab.Plain(v);
        if (channel == 1) return tab.Quant(v, one, zero);
        return channel == 0 ? tab.Quant(v, d.translationScale, d.translationBias)
                            : tab.Quant(v, d.scaleScale, d.scaleBias);
    };

    // Keys are converted before any blob is added, because this also fills the shared pools, which
    // are written once at the end.
    std::vector<std::vector<uint16_t>> keyTables;
    for (const MotionTrackDesc &t : d.tracks) {
        std::vector<uint16_t> keys;
        for (size_t k = 0; k < t.keys.size(); k++) {
            const MotionKey &key = t.keys[k];
            // The last key takes its own time as next, which selects the 0 below; two keys at the
            // same time do too. Times 0 and 0.5 give 2 and 0.
            float next = k + 1 < t.keys.size() ? t.keys[k + 1].time : key.time;
            keys.push_back(tab.Value(key.time));
            keys.push_back(tab.Value(next != key.time ? 1.0f / (next - key.time) : 0.0f));
            const Vec4 *sets[3][3] = {{&key.t, &key.r, &key.s}, {&key.at, &key.ar, &key.as}, {&key.bt, &key.br, &key.bs}};
            // The order is the key's own values, then set A, then set B, each as translation,
            // rotation and, if present, scale.
            for (int set = 0; set < (controls ? 3 : 1); set++)
                for (int c = 0; c < (scale ? 3 : 2); c++) keys.push_back(put(c, *sets[set][c]));
        }
        keyTables.push_back(std::move(keys));
    }

    ImageBuilder img;
    int head = img.Add(std::vector<uint8_t>(112, 0), 16);
    std::vector<uint8_t> &h = img.Bytes(head);
    std::memcpy(h.data(), "VTG_VTM", 8);
    Put32(h, 8, 0x20001);
    Put16(h, 16, d.flags);
    Put16(h, 18, stride);
    Put16(h, 20, uint16_t(d.tracks.size()));
    Put16(h, 22, 1);
    PutF(h, 24, d.length);
    const Vec4 *header[4] = {&d.translationScale, &d.translationBias, &d.scaleScale, &d.scaleBias};
    for (uint32_t i = 0; i < 4; i++)
        for (uint32_t j = 0; j < 4; j++) PutF(h, 48 + i * 16 + j * 4, (*header[i])[j]);
    if (!d.tracks.empty()) {
        int tracks = img.Add(std::vector<uint8_t>(d.tracks.size() * 12, 0), 4);
        img.Fix(head, 28, tracks, -1);
        for (size_t i = 0; i < d.tracks.size(); i++) {
            uint32_t at = uint32_t(i * 12);
            Put16(img.Bytes(tracks), at + 4, stride);
            Put16(img.Bytes(tracks), at + 6, uint16_t(d.tracks[i].keys.size()));
            img.Fix(tracks, at, img.AddString(d.tracks[i].name), -1);
            if (!keyTables[i].empty()) img.Fix(tracks, at + 8, img.Add(Bytes(keyTables[i]), 4), -1);
        }
    }
    // An empty pool adds no blob and leaves its header word zero.
    if (!tab.vectors.empty()) img.Fix(head, 32, img.Add(Bytes(tab.vectors), 16), -1);
    if (!tab.values.empty()) img.Fix(head, 36, img.Add(Bytes(tab.values), 4), -1);
    if (!tab.quantised.empty()) img.Fix(head, 40, img.Add(Bytes(tab.quantised), 8), -1);
    return img.Build();
}

}  // namespace writers
