// Windows bitmaps into picture records: 4, 8, 16, 24 and 32 bits, plain or
// run-length coded, every read bounded by the data's size.
#include <cstring>

#include "vtg/VtgPicture.h"
#include "vtg/VtgMath.h"

namespace {

// Turns a BMP held in memory into a picture record with one image and, below 16 bits, a palette.
// Pict__LoadBmp reads the header through Reader, creates the palette first and the image second,
// then fills the pixels through DecodeRle or row by row. Both paths ask Row for the target row,
// which turns the bottom-up file into a top-down image. Colours change from blue first to red
// first on the way. Reader yields 0 past the end of the data, while plain rows are checked once,
// as a block, before the copy.
struct Reader {
    const uint8_t* data;
    uint32_t size;
    uint32_t U8(uint32_t at) const { return at < size ? data[at] : 0; }
    uint32_t U16(uint32_t at) const { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(uint32_t at) const { return U16(at) | U16(at + 2) << 16; }
};

struct BmpHeader {
    uint32_t pixelOffset;
    int32_t width, height;
    uint32_t bits, compression;
    uint32_t tableEntries;
};

BmpHeader ReadBmpHeader(const Reader& r) {
    BmpHeader h;
    h.pixelOffset = r.U32(10);
    h.width = static_cast<int32_t>(r.U32(18));
    h.height = static_cast<int32_t>(r.U32(22));
    h.bits = r.U16(28);
    h.compression = r.U32(30);
    // The colour table is whatever lies between the 54 header bytes and the pixels, four bytes an
    // entry: an offset of 118 gives 16 entries, 1078 gives 256.
    h.tableEntries = h.pixelOffset > 54 ? (h.pixelOffset - 54) / 4 : 0;
    return h;
}

// Destination row of the file's row y (bottom row first in the file).
uint8_t* Row(const Pict* p, uint32_t y) {
    const PictImage* d = p->image.get();
    // The row size follows the record's format, not the file's stride. With a height of 4, y = 0
    // lands on row 3; y must stay below the height or the subtraction wraps.
    const uint32_t rowBytes = Pict__LevelBytes(d->format, d->width, 1);
    return Pict__GetImagePixels(p, 0, 0) + (d->height - 1 - y) * rowBytes;
}

void Put4(uint8_t* row, uint32_t x, uint32_t v) {
    uint8_t& b = row[x / 2];
    // Even pixels live in the low half of the byte and odd ones in the high half; the neighbour's
    // half is kept.
    b = (x & 1) ? static_cast<uint8_t>((b & 0x0F) | (v & 15) << 4) : static_cast<uint8_t>((b & 0xF0) | (v & 15));
}

// Run-length pictures: rows end at an escape or at their last pixel; a run
// that crosses a row's end is cut there. Decoding stops at the data's end.
void DecodeRle(const Pict* p, const Reader& r, uint32_t at, bool four) {
    const PictImage* d = p->image.get();
    const uint32_t w = d->width, h = d->height;
    uint32_t x = 0, y = 0;
    auto put = [&](uint32_t v) {
        // Once x reaches the width it stays there, so surplus pixels are dropped until the 0, 0
        // pair starts the next row.
        if (x >= w || y >= h) return;
        uint8_t* row = Row(p, y);
        if (four) Put4(row, x, v);
        else row[x] = static_cast<uint8_t>(v);
        ++x;
    };
    while (y < h && at + 1 < r.size) {
        const uint32_t n = r.U8(at), v = r.U8(at + 1);
        at += 2;
        if (n > 0) {
            // In 4-bit data a run alternates between the two halves of v, high half first: n = 5
            // with v = 0x3A gives 3, A, 3, A, 3.
            for (uint32_t i = 0; i < n && x < w; ++i) put(four ? ((i & 1) ? v & 15 : v >> 4) : v);
            continue;
        }
        if (v == 0) {
            x = 0, ++y;
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            at += 2;
        } else {
            const uint32_t bytes = four ? (v + 1) / 2 : v;
            for (uint32_t i = 0; i < v && at + (four ? i / 2 : i) < r.size; ++i) {
                const uint32_t b = r.U8(at + (four ? i / 2 : i));
                put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
            }
            // Literal pixels are padded to an even byte count: five 4-bit pixels take 3 bytes plus
            // 1, five 8-bit ones 5 plus 1.
            at += bytes + (bytes & 1);
        }
    }
}

}  // namespace

int Pict__LoadBmp(Pict* p, const uint8_t* data, uint32_t size) {
    if (!p || !data) return 0;
    // The record is cleared before the file is checked, so a refused file still costs the old
    // contents.
    Pict__Clear(p);
    const Reader r{data, size};
    if (size < 54) return 0;
    const BmpHeader h = ReadBmpHeader(r);
    // The height is signed, so a negative one is refused here and the rows can be taken as bottom
    // first.
    if (h.width < 1 || h.width > 512 || h.height < 1 || h.height > 512) return 0;
    const auto w = static_cast<uint32_t>(h.width), ht = static_cast<uint32_t>(h.height);
    uint32_t format;
    switch (h.bits) {
        case 4: format = 4; break;
        case 8: format = 5; break;
        // For 16 bits the compression field selects the layout: 5-6-5 when set, 5-5-5 when zero.
        case 16: format = h.compression ? 0 : 1; break;
        case 24:
        case 32: format = 3; break;
        default: return 0;
    }
    uint32_t entries = h.tableEntries;
    if (entries > (size - 54) / 4) entries = (size - 54) / 4;
    if (entries > 256) entries = 256;
    if (entries >= 1 && h.bits < 16) {
        // The palette is rounded up to 16 or 256 entries; those the file lacks stay zero from the
        // memset.
        if (!Pict__CreatePalette(p, 3, entries <= 16 ? 16 : 256, 1, 1, nullptr)) return 0;
        uint8_t* pal = Pict__GetPalettePixels(p, 0, 0);
        std::memset(pal, 0, Pict__LevelBytes(3, entries <= 16 ? 16 : 256, 1));
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = data + 54 + 4 * i;
            pal[4 * i] = e[2], pal[4 * i + 1] = e[1], pal[4 * i + 2] = e[0], pal[4 * i + 3] = 255;
        }
    }
    if (!Pict__CreateImage(p, format, w, ht, 1, 1, nullptr)) return 0;
    std::memset(Pict__GetImagePixels(p, 0, 0), 0, Pict__LevelBytes(format, w, ht));
    const bool rle = (h.bits == 4 || h.bits == 8) && h.compression != 0;
    if (rle) {
        DecodeRle(p, r, h.pixelOffset, h.bits == 4);
    } else {
        // File rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which makes 16
        // bytes.
        const uint32_t stride = (h.bits * w + 31) / 32 * 4;
        // The offset is tested first so that the subtraction cannot wrap.
        if (h.pixelOffset > size || uint64_t{stride} * ht > size - h.pixelOffset) return 0;
        for (uint32_t y = 0; y < ht; ++y) {
            const uint8_t* s = data + h.pixelOffset + y * stride;
            uint8_t* d = Row(p, y);
            switch (h.bits) {
                case 4:
                    for (uint32_t i = 0; i < (w + 1) / 2; ++i) d[i] = static_cast<uint8_t>(s[i] >> 4 | s[i] << 4);
                    break;
                case 8: std::memcpy(d, s, w); break;
                case 16:
                    for (uint32_t x = 0; x < w; ++x) {
                        const uint32_t c = s[2 * x] | s[2 * x + 1] << 8;
                        // Red and blue change places while green stays: 0xF800 becomes 0x001F, and
                        // in the 5-5-5 case 0x7C00 becomes 0x801F with the top bit set.
                        const uint32_t out = h.compression ? (c & 0x07E0) | (c & 31) << 11 | c >> 11
                                                           : 0x8000 | (c & 0x03E0) | (c & 31) << 10 | (c >> 10 & 31);
                        d[2 * x] = static_cast<uint8_t>(out), d[2 * x + 1] = static_cast<uint8_t>(out >> 8);
                    }
                    break;
                default: {
                    const uint32_t n = h.bits / 8;
                    for (uint32_t x = 0; x < w; ++x) {
                        const uint8_t* px = s + n * x;
                        d[4 * x] = px[2], d[4 * x + 1] = px[1], d[4 * x + 2] = px[0];
                        d[4 * x + 3] = n == 4 ? px[3] : 255;
                    }
                }
            }
        }
    }
    VtgSystem__WritebackCache();
    return 1;
}
