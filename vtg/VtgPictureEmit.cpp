// The GE commands that select a picture's image levels and load its palette,
// for plain pictures and for animated or mipmapped ones.
#include "vtg/VtgGe.h"
#include "vtg/VtgPicture.h"

namespace {

// Appends GE command words to a list and hands back the advanced write pointer.
// VtgPicture__EmitTexture takes a short path for records whose analysis is 0, using frame 0 and
// level 0. Otherwise it either puts two animation frames into levels 0 and 1 for blending, or
// writes the real mipmap levels of one frame. Palette words follow the image words. Address finds
// pixel data through the table that each image or palette carries, and Wrap keeps frame numbers
// inside it.
uint32_t Log2(uint32_t v) {
    // The result is rounded up: 272 gives 9, while 0 and 1 both give 0.
    uint32_t l = 0;
    while ((1u << l) < v && l < 31) ++l;
    return l;
}

int32_t Wrap(int32_t frame, uint32_t frames) {
    if (frames == 0) return 0;
    // The remainder keeps the sign of frame, so -1 of 4 frames comes out as -1 and is moved up to
    // 3.
    int32_t f = frame % static_cast<int32_t>(frames);
    return f < 0 ? f + static_cast<int32_t>(frames) : f;
}

uint32_t Address(const PictImage* d, uint32_t level, int32_t frame) {
    const auto* table = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(d) + d->tableOffset);
    // The table runs level by level within a frame: with 3 levels, frame 2 level 1 is entry 7.
    return table[static_cast<uint32_t>(Wrap(frame, d->frames)) * d->levels + level];
}

// The address is split over two words: 0x08812340 puts 0x080000 beside the stride in the second. A
// size of 480 x 272 is written as 9 and 9.
uint32_t* Level(uint32_t* w, uint32_t level, uint32_t width, uint32_t height, uint32_t stride, uint32_t addr) {
    *w++ = VtgGe__Cmd(0xA0 + level, addr);
    *w++ = VtgGe__Cmd(0xA8 + level, (((addr & 0x0FFFFFFF) >> 8) & 0xFF0000) | (stride & 0xFFFF));
    *w++ = VtgGe__Cmd(0xB8 + level, Log2(width) | Log2(height) << 8);
    return w;
}

uint32_t ClutMode(const Pict* p, const PictImage* pal) {
    return VtgGe__Cmd(0xC5, (pal->format & 0x83u) | (p->paletteShift & 31) << 2 | (p->paletteMask & 255) << 8 |
                                (p->paletteStart & 31) << 16);
}

}  // namespace

uint32_t* VtgPicture__EmitTexture(uint32_t* w, const Pict* p) {
    if (!p) return w;
    const PictImage* img = p->image.get();
    const PictImage* pal = p->palette.get();
    if (p->analysis == 0) {
        if (img) {
            *w++ = VtgGe__Cmd(0xC2, img->order & ~0x100u);
            *w++ = VtgGe__Cmd(0xC3, img->format);
            w = Level(w, 0, img->width, img->height, p->bufferWidth, Address(img, 0, 0));
            *w++ = 0xCB000000;
        }
        if (pal) {
            *w++ = ClutMode(p, pal);
            w = VtgGe__LoadClut(w, p->clutBlocks, Address(pal, 0, 0));
        }
        return w;
    }
    const bool twoFrames = p->options & kPictOptFrameBlend;
    if (img) {
        uint32_t width = img->width;
        uint32_t W = VtgMath__NextPowerOfTwo(img->width), H = VtgMath__NextPowerOfTwo(img->height);
        // One less than the row alignment in pixels, for use as a mask: 16 bytes at 4 bits give
        // 31, so a width of 50 becomes a stride of 64.
        const uint32_t a = img->rowAlign * 8u / img->bpp - 1;
        const int32_t f = Wrap(p->imageFrameA, img->frames);
        // Bit 8 is cleared here and set again only when the analysis flags ask for it.
        const uint32_t order = img->order & ~0x100u;
        if (twoFrames) {
            *w++ = VtgGe__Cmd(0xC2, order | ((p->analysis & kPictManyPaletteFrames) ? 0x100 : 0) | 0x10000);
            *w++ = VtgGe__Cmd(0xC3, img->format);
            *w++ = 0xCB000000;
            const uint32_t stride = (width + a) & ~a;
            w = Level(w, 0, W, H, stride, Address(img, 0, f));
            *w++ = 0xCB000000;
            // The second frame poses as level 1 at full size. Its number needs no wrapping here
            // because Address does that.
            w = Level(w, 1, W, H, stride, Address(img, 0, p->imageFrameB));
            *w++ = 0xCB000000;
        } else {
            const uint32_t levels = img->levels;
            *w++ = VtgGe__Cmd(0xC2, order | ((p->analysis & kPictManyPaletteLevels) ? 0x100 : 0) |
                                        ((levels - 1) & 7) << 16);
            *w++ = VtgGe__Cmd(0xC3, img->format);
            *w++ = 0xCB000000;
            for (uint32_t l = 0; l < levels; ++l) {
                w = Level(w, l, W, H, (width + a) & ~a, Address(img, l, f));
                *w++ = 0xCB000000;
                // Only level type 1 shrinks, rounding up; with other types the levels share one
                // size.
                if (img->levelType == 1) width = (width + 1) / 2, W = (W + 1) / 2, H = (H + 1) / 2;
            }
        }
    }
    if (pal) {
        *w++ = ClutMode(p, pal);
        const int32_t pf = Wrap(p->paletteFrameA, pal->frames);
        if (!twoFrames) {
            w = VtgGe__LoadClut(w, p->clutBlocks, Address(pal, 0, pf));
        } else {
            const int32_t q = Wrap(p->paletteFrameB, pal->frames);
            // Size of one palette in blocks of 32 bytes: 16 entries of format 3 are 64 bytes, so b
            // is 2.
            const uint32_t b = pal->width / 16u * (pal->format == 3 ? 2 : 1);
            // Neighbouring frames lie one after the other, so a single load of 2 * b blocks brings
            // in both.
            if (q == pf + 1 && pal->levels == 1 && b <= 16) {
                w = VtgGe__LoadClut(w, 2 * b, Address(pal, 0, pf));
            } else {
                // Starting b blocks early places frame q in the second half; the next load then
                // overwrites the first half with frame pf, so the order matters.
                w = VtgGe__LoadClut(w, 2 * b, Address(pal, 0, q) - 32 * b);
                w = VtgGe__LoadClut(w, b, Address(pal, 0, pf));
            }
        }
    }
    return w;
}
