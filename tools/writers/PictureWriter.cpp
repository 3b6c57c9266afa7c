// Picture writers and pixel helpers for the tools and the tests' fixtures.
#include "tools/writers/PictureWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "tools/writers/ByteAppend.h"

namespace writers {
namespace {

// Overwrites two bytes, low byte first, and drops higher bits. The vector must already reach past
// them, as nothing is grown here.
void Set16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    Set16(v, at, x & 0xFFFF);
    Set16(v, at + 2, x >> 16);
}
// Zero-fills to the next multiple of 16: 17 bytes become 32, while 16 stay 16.
void Pad16(std::vector<uint8_t>& v) { v.resize((v.size() + 15) & ~size_t{15}); }

uint32_t Bits(uint32_t format) {
    static constexpr uint8_t kBits[8] = {16, 16, 16, 32, 4, 8, 16, 32};
    return kBits[format & 7];
}

// A block with a 16-byte header, its own data and children.
std::vector<uint8_t> Block(uint16_t type, const std::vector<uint8_t>& own, const std::vector<std::vector<uint8_t>>& kids) {
    // The header is reserved first and filled last, once the sizes are known. Own data of 20 bytes
    // ends at 36 and is padded to 48, so the first child lies at 48; with one child of 32 bytes
    // the block's size is 80.
    std::vector<uint8_t> b(16);
    b.insert(b.end(), own.begin(), own.end());
    Pad16(b);
    const uint32_t first = static_cast<uint32_t>(b.size());
    for (const auto& k : kids) b.insert(b.end(), k.begin(), k.end());
    Set16(b, 0, type);
    // Covers header, own data and all children, so adding it to a block's start leads to the next
    // sibling.
    Set32(b, 4, static_cast<uint32_t>(b.size()));
    Set32(b, 8, first);
    Set32(b, 12, 16);
    return b;
}

}  // namespace

std::vector<uint8_t> GimImageData(const GimImageDesc& d) {
    const uint32_t entries = uint32_t{d.levels} * d.frames;
    // The offset table follows the 48 fixed bytes and is padded so that pixel data starts on 16
    // bytes: one entry gives 64, five give 80.
    const uint32_t header = (48 + 4 * entries + 15) & ~15u;
    std::vector<uint8_t> v(header);
    Set16(v, 0, 48);
    Set16(v, 2, 1);
    Set16(v, 4, d.format);
    Set16(v, 6, d.order);
    Set16(v, 8, d.width);
    Set16(v, 10, d.height);
    Set16(v, 12, Bits(d.format));
    Set16(v, 14, 16);
    Set16(v, 16, 1);
    Set16(v, 18, 2);
    Set32(v, 24, 48);
    Set32(v, 28, header);
    Set32(v, 36, d.planeMask);
    Set16(v, 40, 1);
    Set16(v, 42, d.levels);
    Set16(v, 44, 3);
    Set16(v, 46, d.frames);
    // Entries without a block keep offset 0, and blocks beyond levels times frames are not
    // written.
    for (uint32_t k = 0; k < entries && k < d.blocks.size(); ++k) {
        // Taken before the block is appended, so it is the block's own start, counted from the
        // start of this image data. Padding after each block keeps the next one aligned.
        Set32(v, 48 + 4 * k, static_cast<uint32_t>(v.size()));
        v.insert(v.end(), d.blocks[k].begin(), d.blocks[k].end());
        Pad16(v);
    }
    // Known only when the last block is in.
    Set32(v, 32, static_cast<uint32_t>(v.size()));
    return v;
}

std::vector<uint8_t> GimSequenceData(const GimSequenceDesc& s) {
    std::vector<uint8_t> v(24);
    Set16(v, 2, 1);
    Set16(v, 4, s.rangeStart);
    Set16(v, 6, s.rangeEnd);
    Set16(v, 8, s.rate);
    Set16(v, 10, s.loop);
    Set16(v, 12, static_cast<uint32_t>(s.commands.size()));
    Set16(v, 14, static_cast<uint32_t>(s.tracks.size()));
    // The commands follow straight after the 24 fixed bytes.
    Set32(v, 16, static_cast<uint32_t>(v.size()));
    for (const auto& [a, value] : s.commands) AppendLe16(v, a), AppendLe16(v, static_cast<uint16_t>(value));
    const size_t table = v.size();
    Set32(v, 20, static_cast<uint32_t>(table));
    // Room for the whole track table is made before any keys are appended; otherwise the keys of
    // one track would lie where the next table entry belongs. Two commands of 4 bytes put the
    // table at 32, and with one track its keys start at 40.
    v.resize(table + 8 * s.tracks.size());
    for (size_t t = 0; t < s.tracks.size(); ++t) {
        Set16(v, table + 8 * t, s.tracks[t].attribute);
        Set16(v, table + 8 * t + 2, s.tracks[t].flags);
        Set32(v, table + 8 * t + 4, static_cast<uint32_t>(v.size()));
        for (int16_t k : s.tracks[t].keys) AppendLe16(v, static_cast<uint16_t>(k));
    }
    return v;
}

std::vector<uint8_t> WriteFlatGim(uint16_t w, uint16_t h, uint32_t rgba) {
    GimImageDesc img;
    img.format = 3, img.width = w, img.height = h;
    std::vector<uint8_t> px(size_t{w} * h * 4);
    // Copies the value in the host's byte order: on a little-endian machine its lowest byte comes
    // first and is red.
    for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], &rgba, 4);
    img.blocks = {px};
    return WriteGim({{{img}, {}, {}}});
}

// Built from the inside out, because Block stores the finished size of its children. Images,
// palettes and sequences become the children of a picture, and the pictures those of one root.
std::vector<uint8_t> WriteGim(const std::vector<GimPictureDesc>& pictures) {
    std::vector<std::vector<uint8_t>> pics;
    for (const auto& p : pictures) {
        std::vector<std::vector<uint8_t>> kids;
        for (const auto& i : p.images) kids.push_back(Block(4, GimImageData(i), {}));
        for (const auto& i : p.palettes) kids.push_back(Block(5, GimImageData(i), {}));
        for (const auto& s : p.sequences) kids.push_back(Block(6, GimSequenceData(s), {}));
        pics.push_back(Block(3, {}, kids));
    }
    // The signature is filled up to 16 bytes, so the blocks after it keep their 16-byte alignment
    // within the file.
    std::vector<uint8_t> file = {'M', 'I', 'G', '.', '0', '0', '.', '1', 'P', 'S', 'P', 0, 0, 0, 0, 0};
    const auto root = Block(2, {}, pics);
    file.insert(file.end(), root.begin(), root.end());
    return file;
}

std::vector<uint8_t> WriteTim2(const std::vector<Tim2PictureDesc>& pictures, uint8_t version, uint8_t alignment) {
    std::vector<uint8_t> v = {'T', 'I', 'M', '2', version, alignment};
    AppendLe16(v, static_cast<uint32_t>(pictures.size()));
    // Any alignment value but 0 moves the first picture to byte 128 instead of 16.
    v.resize(alignment ? 128 : 16);
    for (const auto& p : pictures) {
        const size_t at = v.size();
        const uint32_t levels = static_cast<uint32_t>(p.levels.size());
        // A single level has no size table. Three levels need 64 + 12 = 76 bytes, padded to 80.
        const uint32_t header = levels > 1 ? (64 + 4 * levels + 15) & ~15u : 48;
        v.resize(at + header);
        uint32_t image = 0;
        for (uint32_t l = 0; l < levels; ++l) {
            const uint32_t size = (static_cast<uint32_t>(p.levels[l].size()) + 15) & ~15u;
            if (levels > 1) Set32(v, at + 64 + 4 * l, size);
            v.insert(v.end(), p.levels[l].begin(), p.levels[l].end());
            // Pads the level just added up to its rounded size, so that the stored sizes add up to
            // the real positions.
            v.resize(at + header + image + size);
            image += size;
        }
        v.insert(v.end(), p.clut.begin(), p.clut.end());
        Pad16(v);
        // Sizes are filled in last, when the picture is complete. A 48-byte header, a 100-byte
        // level padded to 112 and a 64-byte palette make 224 in total, and the palette size is
        // what remains after header and image, its padding included.
        Set32(v, at, static_cast<uint32_t>(v.size() - at));
        Set32(v, at + 4, static_cast<uint32_t>(v.size() - at - header - image));
        Set32(v, at + 8, image);
        Set16(v, at + 12, header);
        Set16(v, at + 14, p.clutColors);
        v[at + 16] = p.flags;
        v[at + 17] = static_cast<uint8_t>(levels);
        v[at + 18] = p.clutType;
        v[at + 19] = p.imageType;
        Set16(v, at + 20, p.width);
        Set16(v, at + 22, p.height);
        Set32(v, at + 32, p.filter);
    }
    return v;
}

std::vector<uint8_t> WriteBmp(const BmpDesc& d) {
    std::vector<uint8_t> v = {'B', 'M'};
    // A 14-byte file header and a 40-byte info header, then four bytes per table colour; 256
    // colours put the pixels at 1078.
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(d.table.size());
    AppendLe32(v, offset + static_cast<uint32_t>(d.pixels.size()));
    AppendLe32(v, 0);
    AppendLe32(v, offset);
    AppendLe32(v, 40);
    AppendLe32(v, static_cast<uint32_t>(d.width));
    AppendLe32(v, static_cast<uint32_t>(d.height));
    AppendLe16(v, 1);
    AppendLe16(v, d.bits);
    AppendLe32(v, d.compression);
    AppendLe32(v, static_cast<uint32_t>(d.pixels.size()));
    AppendLe32(v, 2835), AppendLe32(v, 2835);
    AppendLe32(v, static_cast<uint32_t>(d.table.size()));
    AppendLe32(v, 0);
    for (uint32_t c : d.table) AppendLe32(v, c);
    // Pixels go in as given: row order, row padding and any compression are up to the caller.
    v.insert(v.end(), d.pixels.begin(), d.pixels.end());
    return v;
}

std::vector<uint8_t> WriteTga(const TgaDesc& d) {
    // The first byte is the length of the ID field. It is 0, so the colour map, or the pixels when
    // there is none, follows the 18-byte header directly.
    std::vector<uint8_t> v = {0, static_cast<uint8_t>(d.mapLength ? 1 : 0), d.imageType};
    AppendLe16(v, 0);
    AppendLe16(v, d.mapLength);
    v.push_back(d.mapEntryBits);
    AppendLe16(v, 0), AppendLe16(v, 0);
    AppendLe16(v, d.width), AppendLe16(v, d.height);
    v.push_back(d.depth);
    v.push_back(d.descriptor);
    v.insert(v.end(), d.map.begin(), d.map.end());
    v.insert(v.end(), d.pixels.begin(), d.pixels.end());
    return v;
}

std::vector<uint8_t> WriteTexturePack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& pictures) {
    std::vector<uint8_t> v;
    AppendLe32(v, static_cast<uint32_t>(pictures.size()));
    // The records of all pictures are reserved at once, because names and data are appended behind
    // them and their offsets patched in.
    v.resize(4 + 12 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        Set32(v, 4 + 12 * i, static_cast<uint32_t>(v.size()));
        v.insert(v.end(), pictures[i].first.begin(), pictures[i].first.end());
        v.push_back(0);
        // Only the data is aligned, not the name. With two pictures the table ends at 28, the name
        // "a" takes 28 and 29, and its data starts at 32.
        Pad16(v);
        Set32(v, 8 + 12 * i, static_cast<uint32_t>(v.size()));
        // The true length, without the padding that follows the data.
        Set32(v, 12 + 12 * i, static_cast<uint32_t>(pictures[i].second.size()));
        v.insert(v.end(), pictures[i].second.begin(), pictures[i].second.end());
        Pad16(v);
    }
    return v;
}

std::vector<uint8_t> EncodeDirect(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t format) {
    const uint32_t bpp = format == 3 ? 4 : 2;
    // Rows are padded to 16 bytes: five two-byte pixels take 10 bytes and occupy 16.
    const uint32_t row = (bpp * width + 15) & ~15u;
    std::vector<uint8_t> out(size_t{row} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* c = &rgba[4 * (size_t{y} * width + x)];
            uint8_t* o = &out[size_t{y} * row + bpp * x];
            uint32_t v;
            switch (format) {
                // Red lies in the lowest bits, so pure red becomes 0x001F. Channels are cut down
                // to their top bits, not rounded.
                case 0: v = c[0] >> 3 | (c[1] >> 2) << 5 | (c[2] >> 3) << 11; break;
                // Alpha keeps one bit, set from 128 upwards.
                case 1: v = c[0] >> 3 | (c[1] >> 3) << 5 | (c[2] >> 3) << 10 | (c[3] >> 7) << 15; break;
                case 2: v = c[0] >> 4 | (c[1] >> 4) << 4 | (c[2] >> 4) << 8 | (c[3] >> 4) << 12; break;
                // This continue belongs to the pixel loop and skips the two-byte store below,
                // which would overwrite the first half of the copied pixel.
                default: std::memcpy(o, c, 4); continue;
            }
            o[0] = static_cast<uint8_t>(v), o[1] = static_cast<uint8_t>(v >> 8);
        }
    return out;
}

namespace {

uint32_t Channel(uint32_t c, int i) { return c >> (8 * i) & 255; }

// Sum of squared differences over all four channels, alpha included; at most 4 * 255 * 255 =
// 260,100.
uint32_t Distance(uint32_t a, uint32_t b) {
    uint32_t d = 0;
    for (int i = 0; i < 4; ++i) {
        const int x = static_cast<int>(Channel(a, i)) - static_cast<int>(Channel(b, i));
        d += static_cast<uint32_t>(x * x);
    }
    return d;
}

// Holds distinct colours and is never empty, as each cut leaves at least one colour on both sides.
struct Box {
    std::vector<std::pair<uint32_t, uint32_t>> colours;  // colour, count
};

// Median cut: split the box with the widest channel at its weighted median.
std::vector<uint32_t> MedianCut(std::vector<std::pair<uint32_t, uint32_t>> colours, uint32_t maxColours) {
    std::vector<Box> boxes(1);
    boxes[0].colours = std::move(colours);
    while (boxes.size() < maxColours) {
        int best = -1, bestChannel = 0;
        uint32_t bestRange = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            // A box of one colour can't be split. When only such boxes are left the loop ends
            // early, with fewer colours than asked for.
            if (boxes[b].colours.size() < 2) continue;
            for (int ch = 0; ch < 4; ++ch) {
                uint32_t lo = 255, hi = 0;
                for (auto& [c, n] : boxes[b].colours) lo = std::min(lo, Channel(c, ch)), hi = std::max(hi, Channel(c, ch));
                // Strictly wider, so a tie keeps the earlier box and channel.
                if (hi - lo > bestRange || best < 0) best = static_cast<int>(b), bestChannel = ch, bestRange = hi - lo;
            }
        }
        if (best < 0) break;
        auto& cs = boxes[best].colours;
        std::sort(cs.begin(), cs.end(), [&](auto& a, auto& b) { return Channel(a.first, bestChannel) < Channel(b.first, bestChannel); });
        uint64_t total = 0, run = 0;
        for (auto& [c, n] : cs) total += n;
        size_t cut = 1;
        // Stops before the last colour, so the second half gets at least one. Counts 5, 1, 1, 1
        // are cut after the first, since 5 * 2 reaches the total of 8; counts 1, 1, 1, 5 are cut
        // after the third.
        for (size_t i = 0; i + 1 < cs.size(); ++i) {
            run += cs[i].second;
            cut = i + 1;
            if (run * 2 >= total) break;
        }
        Box other;
        // The upper part is copied out before the box is cut short. The push comes last because it
        // may move the boxes and leave cs dangling.
        other.colours.assign(cs.begin() + static_cast<long>(cut), cs.end());
        cs.resize(cut);
        boxes.push_back(std::move(other));
    }
    std::vector<uint32_t> palette;
    for (auto& b : boxes) {
        uint64_t sum[4] = {}, total = 0;
        for (auto& [c, n] : b.colours) {
            for (int i = 0; i < 4; ++i) sum[i] += uint64_t{Channel(c, i)} * n;
            total += n;
        }
        uint32_t c = 0;
        // Mean weighted by pixel count and rounded to nearest: three pixels of 10 and one of 20
        // give (50 + 2) / 4 = 13. The total is not zero because no box is empty.
        for (int i = 0; i < 4; ++i) c |= static_cast<uint32_t>((sum[i] + total / 2) / total) << (8 * i);
        palette.push_back(c);
    }
    return palette;
}

}  // namespace

Quantised Quantise(const std::vector<uint8_t>& rgba, uint32_t maxColours) {
    std::map<uint32_t, uint32_t> counts;
    const size_t n = rgba.size() / 4;
    std::vector<uint32_t> pixels(n);
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(&pixels[i], &rgba[4 * i], 4);
        ++counts[pixels[i]];
    }
    Quantised q;
    // Few enough colours are kept exactly, in ascending order of their 32-bit value, and each
    // pixel then finds its own entry at distance 0.
    if (counts.size() <= maxColours) {
        for (auto& [c, k] : counts) q.palette.push_back(c);
    } else {
        q.palette = MedianCut({counts.begin(), counts.end()}, maxColours);
    }
    // Remembers the answer for each distinct colour, so the palette is searched once per colour
    // and not once per pixel. Indices are bytes, so maxColours must not exceed 256.
    std::map<uint32_t, uint8_t> nearest;
    q.indices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        auto it = nearest.find(pixels[i]);
        if (it == nearest.end()) {
            uint32_t best = 0;
            for (uint32_t k = 1; k < q.palette.size(); ++k)
                if (Distance(pixels[i], q.palette[k]) < Distance(pixels[i], q.palette[best])) best = k;
            it = nearest.emplace(pixels[i], static_cast<uint8_t>(best)).first;
        }
        q.indices[i] = it->second;
    }
    return q;
}

std::vector<uint8_t> PackIndices(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height, uint32_t bits) {
    // Bits are rounded up to whole bytes, then the row to 16: five 4-bit indices take 3 bytes and
    // occupy 16.
    const uint32_t row = ((bits * width + 7) / 8 + 15) & ~15u;
    std::vector<uint8_t> out(size_t{row} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = indices[size_t{y} * width + x];
            // Any other depth is packed as four bits, the even pixel in the low half: indices 1
            // and 2 give 0x21. The halves are ORed together, which relies on the buffer starting
            // as zeros.
            if (bits == 8) out[size_t{y} * row + x] = v;
            else out[size_t{y} * row + x / 2] |= static_cast<uint8_t>((v & 15) << ((x & 1) * 4));
        }
    return out;
}

namespace {
// The GE's swizzled order keeps 16-byte runs of a row in blocks of 8 rows
// (128 bytes a block); this moves every run one way or the other.
std::vector<uint8_t> MoveRuns(const std::vector<uint8_t>& in, uint32_t rowBytes, uint32_t height, bool toSwizzled) {
    // Needs rowBytes to be a multiple of 16 and height a multiple of 8, with at least rowBytes *
    // height bytes of input; in a partial last block runs would land past the end.
    std::vector<uint8_t> out(in.size());
    const uint32_t columns = rowBytes / 16;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t c = 0; c < columns; ++c) {
            const size_t linear = size_t{y} * rowBytes + c * 16;
            // The block's number times 128, plus the line within the block. With 32-byte rows, row
            // 9 and column 1 move between 304 in linear order and (1 * 2 + 1) * 128 + 16 = 400 in
            // swizzled order.
            const size_t swizzled = ((y / 8) * columns + c) * 128 + (y % 8) * 16;
            if (toSwizzled) std::memcpy(&out[swizzled], &in[linear], 16);
            else std::memcpy(&out[linear], &in[swizzled], 16);
        }
    return out;
}
}  // namespace

std::vector<uint8_t> SwizzleRows(const std::vector<uint8_t>& rows, uint32_t rowBytes, uint32_t height) {
    return MoveRuns(rows, rowBytes, height, true);
}

// Exact inverse of SwizzleRows when given the same row size and height.
std::vector<uint8_t> UnswizzleRows(const std::vector<uint8_t>& data, uint32_t rowBytes, uint32_t height) {
    return MoveRuns(data, rowBytes, height, false);
}

// Exchanges entries 8 to 15 with 16 to 23 in each run of 32, so calling it twice restores the
// palette.
void SwapClutRuns(std::vector<uint8_t>& entries, uint32_t entryBytes) {
    const size_t count = entries.size() / entryBytes;
    // Only full runs of 32 are touched; a 16-colour palette stays as it is.
    for (size_t run = 0; run + 32 <= count; run += 32)
        for (size_t k = 8; k < 16; ++k)
            for (size_t b = 0; b < entryBytes; ++b)
                std::swap(entries[(run + k) * entryBytes + b], entries[(run + k + 8) * entryBytes + b]);
}

}  // namespace writers
