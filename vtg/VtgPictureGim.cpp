// GIM pictures: walking the block tree and copying a picture's image, palette
// and sequences into a record. Every offset and count is checked against the
// block that holds it before it is used.
#include <algorithm>
#include <cstring>

#include "vtg/VtgPicture.h"
#include "vtg/VtgMath.h"

namespace {

constexpr uint8_t kGimSignature[16] = {'M', 'I', 'G', '.', '0', '0', '.', '1', 'P', 'S', 'P', 0};

enum : uint32_t { kBlockPicture = 3, kBlockImage = 4, kBlockPalette = 5, kBlockSequence = 6 };

// Built byte by byte, so the address needs no alignment.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The next child after `at` inside [.., end); null at the end or when the
// child does not fit (a zero-size child ends the walk instead of looping).
const uint8_t* NextChild(const uint8_t* at, const uint8_t* end) {
    // A block header takes 16 bytes: type at 0, size at 4, first-child offset at 8 and data offset
    // at 12. Without room for one, the size may not be read.
    if (end - at < 16) return nullptr;
    const uint32_t size = U32(at + 4);
    if (size < 16 || size > static_cast<uint32_t>(end - at)) return nullptr;
    // Returns the address it was given, now checked; the caller steps on by adding the size.
    return at;
}

// Calls fn for each child until it returns false. The block's own size must already be known to
// fit its parent, which NextChild ensures for every child passed on. A child that does not fit
// ends the walk without an error, and those before it still count.
template <class Fn>
void ForEachChild(const uint8_t* block, Fn&& fn) {
    const uint32_t size = U32(block + 4), first = U32(block + 8);
    // first may equal size: the block then has no children and NextChild stops at once.
    if (first < 16 || first > size) return;
    const uint8_t* end = block + size;
    for (const uint8_t* c = NextChild(block + first, end); c; c = NextChild(c + U32(c + 4), end))
        if (!fn(c)) return;
}

// Bytes the GE may read for one level of an image or palette.
uint64_t LevelSpan(const PictImage& d, uint32_t w, uint32_t h) {
    const uint64_t row = (uint64_t{d.bpp} * w + 7) / 8;
    // Divides by rowAlign, so CheckData has to reject 0 before it calls this.
    const uint64_t rowBytes = (row + d.rowAlign - 1) / d.rowAlign * d.rowAlign;
    // Swizzled data comes in blocks of 8 rows, so a height of 50 is read as 56.
    const uint32_t rows = d.order ? (h + 7) & ~7u : h;
    return rowBytes * rows;
}

// Header sanity of image (palette = false) or palette data of `size` bytes.
bool CheckData(const uint8_t* data, uint32_t size, bool palette) {
    if (size < sizeof(PictImage)) return false;
    PictImage d;
    // Copied out because the data in the file may not be aligned for the struct.
    std::memcpy(&d, data, sizeof d);
    // Later sizes are computed from bpp, so it must agree with the format.
    if (d.format > 7 || d.bpp != Pict__FormatBits(d.format)) return false;
    if (d.rowAlign == 0 || (d.rowAlign & (d.rowAlign - 1))) return false;
    if (d.levels < 1 || d.levels > 8 || d.frames < 1) return false;
    if (d.width < 1 || (palette ? d.width > 256 : (d.width > 512 || d.height < 1 || d.height > 512))) return false;
    const uint64_t entries = uint64_t{d.levels} * d.frames;
    // The whole table must fit before the loop reads it. The 64-bit entry count keeps the sum from
    // wrapping.
    if (d.tableOffset < sizeof(PictImage) || (d.tableOffset & 3) || d.tableOffset + 4 * entries > size) return false;
    for (uint32_t k = 0; k < entries; ++k) {
        const uint32_t level = k % d.levels;
        uint32_t w = d.width, h = palette ? 1 : d.height;
        if (!palette && d.levelType == 1)
            for (uint32_t l = 0; l < level; ++l) w = (w + 1) / 2, h = (h + 1) / 2;
        const uint32_t off = U32(data + d.tableOffset + 4 * k);
        // Offsets count from the start of the data. Testing off > size first keeps size - off from
        // wrapping.
        if (off > size || LevelSpan(d, w, h) > size - off) return false;
    }
    return true;
}

// The key runs of a track must end in a {0, v} run inside the sequence.
bool CheckTrackKeys(const uint8_t* seq, uint32_t size, uint32_t keys) {
    // A positive count is followed by one value, 4 bytes in all; a negative one by that many
    // values, so -3 takes 2 + 6 = 8 bytes. Each step moves at least 4 bytes, so the loop ends at a
    // zero count or at the end of the data.
    for (uint32_t at = keys;;) {
        if (at > size || size - at < 4) return false;
        const auto d = static_cast<int16_t>(U16(seq + at));
        if (d == 0) return true;
        if (d > 0) {
            at += 4;
        } else {
            // Widened before negating, since 32768 does not fit in 16 bits.
            at += 2 + 2 * static_cast<uint32_t>(-static_cast<int32_t>(d));
        }
    }
}

bool CheckSequence(const uint8_t* seq, uint32_t size) {
    if (size < sizeof(PictSequence)) return false;
    PictSequence s;
    std::memcpy(&s, seq, sizeof s);
    // Compared with what is left after the offset, so a large offset cannot wrap the sum.
    if (s.commandOffset > size || uint64_t{4} * s.commandCount > size - s.commandOffset) return false;
    if (s.trackOffset > size || uint64_t{8} * s.trackCount > size - s.trackOffset) return false;
    for (uint32_t t = 0; t < s.trackCount; ++t)
        if (!CheckTrackKeys(seq, size, U32(seq + s.trackOffset + 8 * t + 4))) return false;
    return true;
}

// Copies image or palette data into `bytes` of the data allocator's memory,
// zero past the data, with its pointer table made absolute.
PictImage* CopyData(const uint8_t* data, uint32_t size, uint32_t bytes) {
    // bytes must not be below size, or the length of the zero fill would wrap.
    auto* d = static_cast<PictImage*>(Pict__AllocData(bytes));
    if (!d) return nullptr;
    std::memcpy(static_cast<void*>(d), data, size);
    std::memset(reinterpret_cast<uint8_t*>(d) + size, 0, bytes - size);
    // The file's own count is replaced: the copy starts with the one reference of the record that
    // receives it.
    d->refs = 1;
    const uint32_t base = guest::ToGuest(d);
    auto* table = reinterpret_cast<uint8_t*>(d) + d->tableOffset;
    for (uint32_t k = 0; k < uint32_t{d->levels} * d->frames; ++k) {
        uint32_t v;
        std::memcpy(&v, table + 4 * k, 4);
        // Table entries are offsets from the start of the data, so adding the copy's address gives
        // the pixel address. This must happen exactly once per copy.
        v += base;
        std::memcpy(table + 4 * k, &v, 4);
    }
    return d;
}

}  // namespace

uint32_t Pict__GimImageBytes(const uint8_t* data, uint32_t size) {
    // Data that fails the check gets its plain size, as its header cannot be used to compute a
    // reach.
    if (!data || !CheckData(data, size, false)) return size;
    PictImage d;
    std::memcpy(&d, data, sizeof d);
    // Starting from size keeps the result large enough for CopyData, even when no level reaches
    // past the data.
    uint64_t reach = size;
    for (uint32_t k = 0; k < uint32_t{d.levels} * d.frames; ++k)
        reach = std::max(reach, U32(data + d.tableOffset + 4 * k) + Pict__LevelReach(d, k % d.levels));
    return reach > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(reach);
}

int Pict__IsGimFile(const void* data, uint32_t size) {
    // 32 bytes are the signature area and the root block's header. A size of 0 means unknown, and
    // then only the signature is tested.
    if (!data || (size != 0 && size < 32)) return 0;
    return std::memcmp(data, kGimSignature, 12) == 0;
}

const uint8_t* Pict__GetBlockData(const uint8_t* block, uint32_t* size) {
    const uint32_t total = U32(block + 4), first = U32(block + 8), own = U32(block + 12);
    // Requires 16 <= own <= first <= total. With own 16 and first 80 the data is 64 bytes long; on
    // failure size is left unset.
    if (own < 16 || own > first || first > total) return nullptr;
    *size = first - own;
    return block + own;
}

// Type 0 counts children of every type.
uint32_t Pict__CountChildBlocks(const uint8_t* block, uint32_t type) {
    if (!block) return 0;
    uint32_t n = 0;
    ForEachChild(block, [&](const uint8_t* c) {
        if (type == 0 || U16(c) == type) ++n;
        return true;
    });
    return n;
}

const uint8_t* Pict__GetChildBlock(const uint8_t* block, uint32_t type, uint32_t index) {
    if (!block) return nullptr;
    const uint8_t* found = nullptr;
    ForEachChild(block, [&](const uint8_t* c) {
        if (type != 0 && U16(c) != type) return true;
        // index counts matching children only and is compared before it is lowered, so 0 finds the
        // first match.
        if (index-- == 0) {
            found = c;
            return false;
        }
        return true;
    });
    return found;
}

namespace {
// The root block, when it lies inside the file.
const uint8_t* Root(const void* file, uint32_t size) {
    if (!Pict__IsGimFile(file, size)) return nullptr;
    const auto* root = static_cast<const uint8_t*>(file) + 16;
    // The root follows the 16 signature bytes, so it may use size - 16 at most. With an unknown
    // size its own size field is relied on.
    if (size != 0 && (size < 32 || U32(root + 4) > size - 16)) return nullptr;
    return U32(root + 4) >= 16 ? root : nullptr;
}
}  // namespace

uint32_t Pict__CountGimPictures(const void* file, uint32_t size) {
    return Pict__CountChildBlocks(Root(file, size), kBlockPicture);
}

const uint8_t* Pict__GetGimPicture(const void* file, uint32_t size, uint32_t index) {
    return Pict__GetChildBlock(Root(file, size), kBlockPicture, index);
}

// Clears the record first, so a failed load does not bring the old picture back. What was copied
// before the failure stays in the record until the next Pict__Clear or Pict__Release.
int Pict__LoadGimPicture(Pict* p, const uint8_t* picture) {
    if (!p || !picture) return 0;
    Pict__Clear(p);
    // Counted beforehand to size the table. sequenceCount itself grows only as entries are filled,
    // so Pict__Clear never reads an unset entry after a failure.
    const uint32_t seqCount = Pict__CountChildBlocks(picture, kBlockSequence);
    if (seqCount) {
        auto* seqs = static_cast<Ptr32<PictSequence>*>(Pict__AllocRecord(4 * seqCount));
        if (!seqs) return 0;
        p->sequences = seqs;
    }
    bool ok = true;
    ForEachChild(picture, [&](const uint8_t* c) {
        uint32_t size = 0;
        const uint8_t* data = Pict__GetBlockData(c, &size);
        const uint32_t type = U16(c);
        if (type != kBlockImage && type != kBlockPalette && type != kBlockSequence) return true;
        // The assignment yields false, which records the failure and ends the walk in one step.
        if (!data) return ok = false;
        if (type == kBlockImage || type == kBlockPalette) {
            Ptr32<PictImage>& slot = type == kBlockImage ? p->image : p->palette;
            if (slot) return true;  // only the first of each is used
            if (!CheckData(data, size, type == kBlockPalette)) return ok = false;
            // An image gets room for everything the engine may read past its edges; a palette is
            // copied at its own size.
            PictImage* d = CopyData(data, size, type == kBlockImage ? Pict__GimImageBytes(data, size) : size);
            if (!d) return ok = false;
            slot = d;
            return true;
        }
        if (!CheckSequence(data, size)) return ok = false;
        auto* s = static_cast<PictSequence*>(Pict__AllocRecord(size));
        if (!s) return ok = false;
        std::memcpy(static_cast<void*>(s), data, size);
        s->refs = 1;
        p->sequences.get()[p->sequenceCount++] = s;
        return true;
    });
    if (!ok) return 0;
    Pict__Analyse(p);
    // The GE does not read through the CPU cache, so the copied data has to be in memory before it
    // is drawn.
    VtgSystem__WritebackCache();
    return 1;
}

// Chooses the reader by the leading bytes. TGA has no signature there, so it comes last and takes
// whatever is left.
int Pict__Load(Pict* p, const void* data, uint32_t size, int32_t index) {
    if (!p || !data || size < 4) return 0;
    const auto* b = static_cast<const uint8_t*>(data);
    if (std::memcmp(b, "MIG.", 4) == 0) {
        // Rejected before the cast, which would turn a negative index into a huge one.
        if (index < 0) return 0;
        const uint8_t* picture = Pict__GetGimPicture(data, size, static_cast<uint32_t>(index));
        return picture ? Pict__LoadGimPicture(p, picture) : 0;
    }
    if (std::memcmp(b, "TIM2", 4) == 0) return Pict__LoadTim2(p, b, size, index);
    if (b[0] == 'B' && b[1] == 'M') return Pict__LoadBmp(p, b, size);
    return Pict__LoadTga(p, b, size);
}
