// Truevision TGA pictures into picture records: colour-mapped and true-colour,
// plain or run-length, every read bounded by the data's size.
#include <cstring>

#include "vtg/VtgPicture.h"
#include "vtg/VtgMath.h"

namespace {

// Decodes a TGA held in memory into an image and, when the file has a colour map, a palette.
// Pict__LoadTga keeps one read position that moves from the end of the 18-byte header over the id
// field and the map to the pixels. Plain and run-length data share CopyTgaPixel for the conversion
// and a small function that turns a running pixel number into its place in the image. A refusal
// midway leaves what has been created so far in the record.
struct TgaHeader {
    uint32_t idLength, mapType, imageType, mapLength, mapEntryBits;
    uint32_t width, height, depth, descriptor;
};

// Needs at least 18 readable bytes; two-byte fields are joined low byte first.
TgaHeader ReadTgaHeader(const uint8_t* d) {
    TgaHeader h;
    h.idLength = d[0];
    h.mapType = d[1];
    h.imageType = d[2];
    h.mapLength = d[5] | d[6] << 8;
    h.mapEntryBits = d[7];
    h.width = d[12] | d[13] << 8;
    h.height = d[14] | d[15] << 8;
    h.depth = d[16];
    h.descriptor = d[17];
    return h;
}

// One pixel of n bytes into the image's layout.
void CopyTgaPixel(uint8_t* out, const uint8_t* px, uint32_t n) {
    switch (n) {
        case 1: out[0] = px[0]; break;
        case 2: {
            const uint32_t c = px[0] | px[1] << 8;
            // Red and blue change places and the top bit is set whatever the file holds: 0x7C00
            // becomes 0x801F.
            const uint32_t v = 0x8000 | (c & 0x03E0) | (c & 31) << 10 | (c >> 10 & 31);
            out[0] = static_cast<uint8_t>(v), out[1] = static_cast<uint8_t>(v >> 8);
            break;
        }
        default:
            out[0] = px[2], out[1] = px[1], out[2] = px[0];
            out[3] = n == 4 ? px[3] : 255;
    }
}

}  // namespace

int Pict__LoadTga(Pict* p, const uint8_t* data, uint32_t size) {
    if (!p || !data) return 0;
    Pict__Clear(p);
    if (size < 18) return 0;
    const TgaHeader h = ReadTgaHeader(data);
    // Bit 3 marks run-length data, so 9 and 10 are the packed forms of 1 and 2.
    if (h.imageType != 1 && h.imageType != 2 && h.imageType != 9 && h.imageType != 10) return 0;
    if (h.width < 1 || h.width > 512 || h.height < 1 || h.height > 512) return 0;
    uint32_t at = 18 + h.idLength;
    if (h.mapType != 0 && h.mapLength != 0) {
        if (h.mapLength > 256) return 0;
        // Entries are as wide as their bit count says; 15- and 16-bit ones
        // are 5-5-5 with blue in the low bits.
        const uint32_t eb = (h.mapEntryBits + 7) / 8;
        // With at known to be within size, the subtraction cannot wrap and the whole map is
        // covered by one test.
        if (eb < 2 || eb > 4 || at > size || uint64_t{eb} * h.mapLength > size - at) return 0;
        if (!Pict__CreatePalette(p, 3, h.mapLength, 1, 1, nullptr)) return 0;
        uint8_t* pal = Pict__GetPalettePixels(p, 0, 0);
        // Moving at along with the entries leaves it on the first pixel byte.
        for (uint32_t i = 0; i < h.mapLength; ++i, at += eb) {
            const uint8_t* e = data + at;
            uint8_t* o = pal + 4 * i;
            if (eb == 2) {
                const uint32_t c = e[0] | e[1] << 8;
                // The top bits are repeated at the bottom so the full range is reached: 31 becomes
                // 255 and 16 becomes 132.
                auto x5 = [](uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
                o[0] = x5(c >> 10 & 31), o[1] = x5(c >> 5 & 31), o[2] = x5(c & 31), o[3] = 255;
            } else {
                o[0] = e[2], o[1] = e[1], o[2] = e[0], o[3] = eb == 4 ? e[3] : 255;
            }
        }
    }
    // Depths round up to whole bytes, so 15 bits are read as 2.
    const uint32_t n = h.depth <= 8 ? 1 : h.depth <= 16 ? 2 : h.depth <= 24 ? 3 : 4;
    const uint32_t format = n == 1 ? 5 : n == 2 ? 1 : 3;
    if (!Pict__CreateImage(p, format, h.width, h.height, 1, 1, nullptr)) return 0;
    uint8_t* pixels = Pict__GetImagePixels(p, 0, 0);
    // Row padding, and pixels that a broken run-length stream never reaches, are left at zero.
    std::memset(pixels, 0, Pict__LevelBytes(format, h.width, h.height));
    const uint32_t outBytes = n == 1 ? 1 : n == 2 ? 2 : 4;
    const uint32_t rowBytes = Pict__LevelBytes(format, h.width, 1);
    const bool topDown = h.descriptor & 0x20;
    auto dest = [&](uint32_t i) {
        // With width 10 and height 4, pixel 23 is x = 3 in file row 2, which is image row 1 when
        // the file runs bottom up.
        const uint32_t y = i / h.width, x = i % h.width;
        return pixels + (topDown ? y : h.height - 1 - y) * rowBytes + x * outBytes;
    };
    const uint32_t count = h.width * h.height;
    if (!(h.imageType & 8)) {
        if (at > size || uint64_t{n} * count > size - at) return 0;
        for (uint32_t i = 0; i < count; ++i) CopyTgaPixel(dest(i), data + at + n * i, n);
    } else {
        // A packet may run over a row's end into the next row.
        uint32_t i = 0;
        while (i < count) {
            if (at >= size) return 0;
            const uint32_t header = data[at++];
            // Header 0x83 repeats one pixel 4 times; 0x03 is followed by 4 separate pixels.
            const uint32_t run = (header & 127) + 1;
            const bool repeat = header & 128;
            const uint32_t need = repeat ? n : n * run;
            if (need > size - at) return 0;
            // The test on i stops a last packet that is longer than the picture.
            for (uint32_t k = 0; k < run && i < count; ++k, ++i) CopyTgaPixel(dest(i), data + at + (repeat ? 0 : n * k), n);
            at += need;
        }
    }
    VtgSystem__WritebackCache();
    return 1;
}
