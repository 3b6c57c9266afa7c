// TIM2 pictures into picture records: the file stays as it is, its pixels and
// colour table are converted into newly created image and palette data.
#include <cstring>

#include "vtg/VtgPicture.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgTim2.h"

namespace {

uint8_t Alpha128(uint8_t a) { return static_cast<uint8_t>(a >= 128 ? 255 : a * 255 / 128); }

// Packed rows of `type` pixels into rows of `out` bytes.
void CopyTim2Pixels(uint8_t* dst, uint32_t out, const uint8_t* src, uint32_t w, uint32_t h, uint32_t type) {
    const uint32_t in = type == 1 ? 2 * w : type == 2 ? 3 * w : type == 3 ? 4 * w : type == 4 ? (w + 1) / 2 : w;
    for (uint32_t y = 0; y < h; ++y, src += in, dst += out) {
        if (type == 2) {
            for (uint32_t x = 0; x < w; ++x)
                dst[4 * x] = src[3 * x], dst[4 * x + 1] = src[3 * x + 1], dst[4 * x + 2] = src[3 * x + 2],
                dst[4 * x + 3] = 255;
        } else if (type == 3) {
            for (uint32_t x = 0; x < w; ++x) {
                std::memcpy(dst + 4 * x, src + 4 * x, 3);
                dst[4 * x + 3] = Alpha128(src[4 * x + 3]);
            }
        } else {
            std::memcpy(dst, src, in);
        }
    }
}

}  // namespace

void Pict__UnswizzleTim2Clut(uint8_t* palette, uint32_t format, uint32_t entries) {
    if (format == 1 || format == 3) VtgTim2__SwapClutRuns(palette, entries, format == 3 ? 4 : 2);
}

int Pict__LoadTim2(Pict* p, const uint8_t* data, uint32_t size, int32_t index) {
    if (!p || !data) return 0;
    Pict__Clear(p);
    auto* t = VtgTim2__GetPicture(const_cast<uint8_t*>(data), index, size);
    if (!t) return 0;
    if (t->levels >= 1) {
        static constexpr uint32_t kFormat[6] = {0, 1, 3, 3, 4, 5};
        if (t->imageType < 1 || t->imageType > 5) return 0;
        if (!Pict__CreateImage(p, kFormat[t->imageType], t->width, t->height, t->levels, 1, nullptr)) return 0;
        for (uint32_t l = 0; l < t->levels; ++l) {
            // The level table was checked to hold each level's packed rows.
            const uint32_t w = t->width >> l ? t->width >> l : 1, h = t->height >> l ? t->height >> l : 1;
            const PictImage* img = Pict__GetImage(p);
            uint32_t rowW = img->width;
            for (uint32_t k = 0; k < l; ++k) rowW = (rowW + 1) / 2;
            CopyTim2Pixels(Pict__GetImagePixels(p, static_cast<int32_t>(l), 0), Pict__LevelBytes(img->format, rowW, 1),
                           VtgTim2__GetImageData(t, l), w, h, t->imageType);
        }
    }
    const uint32_t clutType = t->clutType & 7;
    if (clutType != 0) {
        if (clutType > 3 || t->clutColors < 1 || t->clutColors > 256) return 0;
        const uint32_t format = clutType == 1 ? 1 : 3;
        if (!Pict__CreatePalette(p, format, t->clutColors, 1, 1, nullptr)) return 0;
        uint8_t* pal = Pict__GetPalettePixels(p, 0, 0);
        CopyTim2Pixels(pal, 0, VtgTim2__GetClutData(t), t->clutColors, 1, clutType);
        // Entries of 8-bit pictures are stored rearranged unless bit 7 says plain.
        if (!(t->clutType & kTim2ClutPlainOrder) && t->imageType == 5) Pict__UnswizzleTim2Clut(pal, format, t->clutColors);
    }
    VtgSystem__WritebackCache();
    return 1;
}
