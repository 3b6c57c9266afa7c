// Picture records to RGBA: direct formats, indexed ones through the palette,
// swizzled images unswizzled.
#include "tools/writers/PictureReader.h"

#include <cstring>

#include "vtg/VtgPicture.h"

namespace writers {
namespace {

// Five- and six-bit channels repeat their top bits at the bottom, so the full range is reached: 31
// becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
uint32_t Expand16(uint32_t c, uint32_t format) {
    uint32_t r, g, b, a;
    switch (format) {
        case 0:
            r = c & 31, g = c >> 5 & 63, b = c >> 11 & 31;
            r = r << 3 | r >> 2, g = g << 2 | g >> 4, b = b << 3 | b >> 2, a = 255;
            break;
        case 1:
            r = c & 31, g = c >> 5 & 31, b = c >> 10 & 31;
            r = r << 3 | r >> 2, g = g << 3 | g >> 2, b = b << 3 | b >> 2, a = c >> 15 ? 255 : 0;
            break;
        default:
            // Multiplying by 17 copies the nibble into both halves of the byte, so 15 gives 255.
            r = (c & 15) * 17, g = (c >> 4 & 15) * 17, b = (c >> 8 & 15) * 17, a = (c >> 12 & 15) * 17;
    }
    return r | g << 8 | b << 16 | a << 24;
}

// Colour of a direct-format texel, or palette entry i.
uint32_t Direct(const uint8_t* at, uint32_t format) {
    if (format == 3 || format == 7) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    return Expand16(at[0] | at[1] << 8, format);
}

}  // namespace

Rgba PictToRgba(const Pict* p, int32_t level, int32_t frame) {
    Rgba out;
    const PictImage* img = Pict__GetImage(p);
    const uint8_t* px = Pict__GetImagePixels(p, level, frame);
    if (!img || !px) return out;
    uint32_t w = img->width, h = img->height;
    // Sizes round up at each level, so a width of 5 goes to 3 and then 2.
    if (img->levelType == 1)
        for (int32_t l = 0; l < level; ++l) w = (w + 1) / 2, h = (h + 1) / 2;
    const uint32_t bpp = img->bpp;
    // Pixels in one alignment unit: 16 bytes at 4 bits each hold 32, so a width of 40 takes 64
    // pixels, or 32 bytes a row.
    const uint32_t step = img->rowAlign * 8u / bpp;
    const uint32_t rowBytes = (w + step - 1) / step * step * bpp / 8;
    const PictImage* pal = Pict__GetPalette(p);
    const uint8_t* palPx = Pict__GetPalettePixels(p, 0, p->paletteFrameA);
    out.width = w, out.height = h;
    out.pixels.resize(size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t xb = x * bpp / 8;
            // Swizzled example with 32-byte rows: y 9 and byte 20 lie in block 1 * 2 + 1 = 3, at
            // 384 + 16 + 4 = 404.
            const uint32_t off = img->order ? ((y / 8) * (rowBytes / 16) + xb / 16) * 128 + (y % 8) * 16 + xb % 16
                                            : y * rowBytes + xb;
            uint32_t c = 0;
            if (img->format < 4) {
                c = Direct(px + off, img->format);
            } else {
                // Two 4-bit pixels share a byte, the even x in the low nibble.
                uint32_t i = img->format == 4 ? (px[off] >> ((x & 1) * 4)) & 15
                             : img->format == 5 ? px[off]
                             : img->format == 6 ? uint32_t(px[off] | px[off + 1] << 8)
                                                : uint32_t(px[off] | px[off + 1] << 8 | px[off + 2] << 16);
                // The start counts in steps of 16 entries: with start 1, a masked index of 3 looks
                // up entry 19.
                i = ((i >> p->paletteShift) & p->paletteMask) | p->paletteStart << 4;
                // An index past the palette's width, or a missing palette, leaves the pixel at
                // zero, which is transparent black.
                if (pal && palPx && i < pal->width) c = Direct(palPx + i * (pal->bpp / 8), pal->format);
            }
            std::memcpy(&out.pixels[4 * (size_t{y} * w + x)], &c, 4);
        }
    return out;
}

}  // namespace writers
