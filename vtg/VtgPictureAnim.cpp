// Picture animation: frame time over a range, and the sequences of a GIM
// picture whose tracks change frames, UV, palette plane and render settings.
#include <cmath>
#include <cstring>

#include "vtg/VtgPicture.h"

namespace {

// Advances a picture's time and turns it into the frame pair, blend fraction and settings kept in
// its record. Pict__SelectSequence takes range, rate and loop mode from a sequence and applies its
// commands once. Pict__Update then moves time and evaluates the sequence's tracks, or derives the
// frames from time alone when there is none. Commands and tracks go through Pict__SetAttribute,
// except blending frame tracks, which write the frame pair directly.
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

const PictSequence* Sequence(const Pict* p, uint32_t i) {
    if (!p || i >= p->sequenceCount) return nullptr;
    return p->sequences.get()[i].get();
}

int32_t ToInteger(float v) {
    const auto t = static_cast<int32_t>(v);
    return v < 0.0f ? t - 1 : t;
}

float PerPow2(float v, uint32_t size) { return v / static_cast<float>(VtgMath__NextPowerOfTwo(size)); }

// The first value of the run at `at` (the value a segment moves toward).
int16_t FirstValue(const uint8_t* keys) { return S16(keys + 2); }

}  // namespace

int Pict__IsAnimated(const Pict* p) { return p && (p->analysis & kPictAnimated) ? 1 : 0; }

void Pict__SetRange(Pict* p, float start, float end) {
    if (p) p->rangeStart = start, p->rangeEnd = end;
}

void Pict__SetRate(Pict* p, float rate) {
    if (p) p->rate = rate;
}

void Pict__SetLoop(Pict* p, int loop) {
    if (!p) return;
    if (loop) p->analysis &= ~kPictHold;
    else p->analysis |= kPictHold;
}

void Pict__SelectSequence(Pict* p, int32_t index) {
    if (!p) return;
    // An index past the last sequence is still stored; Pict__Update then finds no sequence and
    // animates by frame number.
    p->selected = index;
    p->time = 0.0f;
    if (index < 0) return;
    const PictSequence* s = Sequence(p, static_cast<uint32_t>(index));
    if (!s) return;
    p->rangeStart = s->rangeStart;
    p->rangeEnd = s->rangeEnd;
    p->rate = s->rate;
    Pict__SetLoop(p, s->loop);
    const auto* base = reinterpret_cast<const uint8_t*>(s);
    for (uint32_t i = 0; i < s->commandCount; ++i) {
        const uint8_t* c = base + s->commandOffset + 4 * i;
        Pict__SetAttribute(p, U16(c), S16(c + 2));
    }
}

void Pict__Update(Pict* p, float elapsed) {
    if (!p || !(p->analysis & kPictAnimated)) return;
    const bool hold = p->analysis & kPictHold;
    float t = p->time + p->rate * elapsed;
    // Looping restarts exactly at the start and drops the overshoot: range 0 to 4, time 3.9 and a
    // step of 0.3 give 0, not 0.2. With a negative rate, crossing the start jumps to the end.
    if (p->rangeEnd <= t && p->time < p->rangeEnd) t = hold ? p->rangeEnd : p->rangeStart;
    else if (t < p->rangeStart && p->rangeStart <= p->time) t = hold ? p->rangeStart : p->rangeEnd;
    p->time = t;
    if (const PictSequence* s = p->selected >= 0 ? Sequence(p, static_cast<uint32_t>(p->selected)) : nullptr) {
        for (uint32_t i = 0; i < s->trackCount; ++i) Pict__EvalTrack(p, static_cast<uint32_t>(p->selected), i, t);
        return;
    }
    // Time 2.25 gives frames 2 and 3 with blend 0.25. Frame B may pass the last frame; the pixel
    // lookup wraps it.
    const float f = std::floor(t);
    const auto fi = static_cast<int32_t>(f);
    p->imageFrameA = p->paletteFrameA = fi;
    p->imageFrameB = p->paletteFrameB = fi + 1;
    p->blend = t - f;
}

void Pict__EvalTrack(Pict* p, uint32_t sequence, uint32_t track, float time) {
    const PictSequence* s = Sequence(p, sequence);
    if (!s || track >= s->trackCount) return;
    const auto* base = reinterpret_cast<const uint8_t*>(s);
    const uint8_t* t = base + s->trackOffset + 8 * track;
    const uint32_t attribute = U16(t), flags = U16(t + 2);
    // The runs were checked at load to end in a {0, v} run inside the sequence.
    const uint8_t* k = base + U32(t + 4);
    if (time < 0.0f) time = 0.0f;
    auto n = static_cast<int32_t>(time);
    int16_t a = 0, b = 0;
    float fraction = 0.0f;
    // Takes each run's length off n and time until the time falls inside one. A count of 0 keeps
    // its value for good, d > 0 is one value lasting d units, and d < 0 is -d values of one unit
    // each.
    for (;;) {
        const int16_t d = S16(k);
        if (d == 0) {
            a = b = FirstValue(k);
            break;
        }
        if (d > 0) {
            // Moves toward the next run's first value, found 2 bytes into a run of any kind. Runs
            // {10, 0} and {0, 100} at time 5 give 0, 100 and fraction 0.5.
            if (n < d) {
                a = FirstValue(k);
                b = FirstValue(k + 4);
                fraction = time / static_cast<float>(d);
                break;
            }
            n -= d;
            time -= static_cast<float>(d);
            k += 4;
            continue;
        }
        const int32_t m = -static_cast<int32_t>(d);
        if (n < m) {
            a = S16(k + 2 + 2 * n);
            // The last value moves toward the next run. In {-3, 5, 7, 9}, time 1.5 gives a = 7, b
            // = 9 and fraction 0.5.
            b = n + 1 < m ? S16(k + 4 + 2 * n) : FirstValue(k + 2 + 2 * m);
            fraction = time - static_cast<float>(n);
            break;
        }
        n -= m;
        time -= static_cast<float>(m);
        k += 2 + 2 * m;
    }
    const bool linear = (flags & 15) == 1;
    if ((attribute == 3 || attribute == 11) && (flags & 0x80)) {
        int32_t A = a, B = b;
        if (linear && a != b) {
            // Blending needs neighbouring frames, so a longer move is split: 2 to 6 at 0.4 is 3.6,
            // giving frames 3 and 4 with blend 0.6. Downward, 6 to 2 is 4.4, giving 5 and 4 with
            // 0.6.
            const float x = static_cast<float>(a) + static_cast<float>(b - a) * fraction;
            const auto i = static_cast<int32_t>(std::floor(x));
            if (a < b) {
                A = i, B = i + 1, fraction = x - static_cast<float>(i);
            } else {
                A = i + 1, B = i, fraction = static_cast<float>(i + 1) - x;
            }
        }
        p->blend = fraction;
        if (attribute == 3) p->imageFrameA = A, p->imageFrameB = B;
        else p->paletteFrameA = A, p->paletteFrameB = B;
        return;
    }
    Pict__SetAttribute(p, attribute, linear ? a + static_cast<float>(b - a) * fraction : a);
}

void Pict__SetAttribute(Pict* p, uint32_t attribute, float value) {
    if (!p) return;
    const int32_t i = ToInteger(value);
    const PictImage* image = p->image.get();
    switch (attribute) {
        case 1: Pict__SetPalettePlane(p, static_cast<uint32_t>(i)); break;
        case 3: p->imageFrameA = p->imageFrameB = i; break;
        case 11: p->paletteFrameA = p->paletteFrameB = i; break;
        case 16:
        case 17:
        case 18:
        case 19: {
            if (!image) break;
            // Odd attributes act on V and use the height. Values are in pixels and are divided by
            // the power-of-two size: 240 on a width of 480 gives 240 / 512 = 0.46875.
            const uint32_t size = (attribute & 1) ? image->height : image->width;
            float* field = attribute == 16 ? &p->uvOffsetU
                           : attribute == 17 ? &p->uvOffsetV
                           : attribute == 18 ? &p->uvScaleU
                                             : &p->uvScaleV;
            *field = PerPow2(value, size);
            p->analysis |= kPictUvInUse;
            break;
        }
        case 32: p->blendPreset = static_cast<uint32_t>(i); break;
        case 34: p->function = static_cast<uint32_t>(i); break;
        case 35: p->colorComponent = static_cast<uint32_t>(i); break;
        case 36: p->minFilter = static_cast<uint32_t>(i); break;
        case 37: p->magFilter = static_cast<uint32_t>(i); break;
        case 38: p->wrapU = static_cast<uint32_t>(i); break;
        case 39: p->wrapV = static_cast<uint32_t>(i); break;
        default: break;
    }
}
