// Chunk nodes: the per-type record descriptions, the checked in-place
// conversion of a chunk tree, and name search over sorted child lists.
#include "vtg/VtgChunk.h"

#include <cstring>
#include <vector>

#include "vtg/VtgMath.h"

namespace {

// One description per type replaces the two hook tables: the generic routine
// below converts exactly the fields listed here, in either direction.
constexpr VtgChunkType Plain(uint8_t recordSize = 0) { return {0, {}, 0, {}, recordSize}; }
// The argument a is the byte position of the single offset field and size is the record's extent,
// so F1(4, 8) covers an 8-byte record whose second word is an offset.
constexpr VtgChunkType F1(uint8_t a, uint8_t size) { return {1, {a}, 0, {}, size}; }

// A row reads as field count, field positions, array count, arrays, record size. Type 8, for
// example, has an offset at byte 0 and an array offset at byte 4 whose 4-byte count sits at byte
// 8, 12 bytes in all. Every position, with its width, must lie below the record size, because
// Visit checks only that extent before Record reads the fields.
VtgChunkType MakeTable(uint32_t type)
{
    switch (type) {
    case 8: return {1, {0}, 1, {{4, 8, 4}}, 12};
    case 13: return F1(0, 4);
    case 14: return F1(4, 8);
    case 29: return {1, {0}, 1, {{4, 8, 4}}, 12};
    case 30: return F1(0, 4);
    case 37: return Plain(12);      // material: the third word is its change counter
    case 38: return {2, {20, 24}, 0, {}, 56};
    case 42: return Plain(2);       // scene node: s16 parent index
    case 45: return {0, {}, 1, {{0, 4, 2}}, 6};
    case 49: return F1(0, 4);
    case 51: return F1(0, 4);
    case 52: return {3, {32, 36, 40}, 0, {}, 44};
    case 56: return {0, {}, 2, {{0, 8, 4}, {4, 8, 4}}, 12};
    case 70: return {2, {0, 4}, 1, {{8, 16, 2}}, 18};
    case 71: return F1(0, 4);
    case 73: return F1(0, 4);
    case 76: return F1(0, 4);
    case 77: return {2, {0, 8}, 1, {{4, 14, 1}}, 16};
    case 80: return {3, {8, 16, 24}, 0, {}, 38};
    case 82: return {3, {16, 20, 28}, 2, {{24, 44, 2}, {32, 46, 2}}, 48};
    case 83: return F1(0, 4);
    case 84: return F1(0, 4);
    case 85: return F1(0, 4);
    case 86: return F1(0, 4);
    case 88: return {3, {8, 12, 16}, 0, {}, 20};
    case 89: return F1(0, 9);
    // A size of 0 makes Visit check a single byte of the record and drop the alignment rule; with
    // no fields listed, Record then changes nothing.
    default: return Plain();
    }
}

struct TypeTable {
    VtgChunkType types[kVtgChunkTypeCount];
    TypeTable()
    {
        for (uint32_t t = 0; t < kVtgChunkTypeCount; t++) types[t] = MakeTable(t);
    }
};
const TypeTable kTypes;

// Any width other than 1 or 2 is read as 4 bytes, so a new table row has to use one of these
// three.
uint32_t ReadCount(const uint8_t *rec, const VtgChunkOffsetArray &a)
{
    switch (a.countWidth) {
    case 1: return rec[a.countField];
    case 2: return VtgRd16(rec + a.countField);
    default: return VtgRd32(rec + a.countField);
    }
}

// Bits kept per 4-byte word of the image. The first two stop a node or record from being processed
// again when it is reached twice; the last two stop a word from being converted twice under
// different roles.
enum : uint8_t { kMarkNode = 1, kMarkRecord = 2, kMarkNodeWord = 4, kMarkFieldWord = 8 };

// One pass over a tree. Every pass checks every address it follows, so even
// the converting pass (run only after a clean checking pass) cannot leave the
// image when crafted records overlap the nodes they sit beside.
class Walker {
public:
    // marks_ gets one entry per word, plus one so that a trailing partial word of an image whose
    // size is not a multiple of 4 still has an entry.
    Walker(const VtgImage &image, guest::GuestAddr base, bool toAddresses, bool apply)
        : image_(image), base_(base), toAddresses_(toAddresses), apply_(apply),
          host_(static_cast<uint8_t *>(guest::FromGuestRaw(image.begin, image.size))),
          marks_(image.size / 4 + 1, 0)
    {
    }

    int Visit(guest::GuestAddr nodeAddr, uint32_t depth)
    {
        if (!host_) return kVtgBadOffset;
        // The root has depth 0 and the test is strict, so a chain of 65 nodes passes and the 66th
        // is refused.
        if (depth > kVtgMaxChunkDepth) return Fail("tree deeper than the limit");
        if ((nodeAddr & 3) || !image_.Holds(nodeAddr, sizeof(VtgChunk))) return Fail("node outside the image");
        // Meeting a node again counts as success, which lets subtrees be shared and also ends the
        // walk if a child array leads back to an ancestor.
        if (!Mark(nodeAddr, kMarkNode)) return kVtgOk;
        // A word that is both a node field and a record's offset (or two
        // records' offset) would be converted twice: refuse such overlaps.
        for (uint32_t w = 0; w < 4; w++)
            if (!Claim(nodeAddr + 4 * w, kMarkNodeWord)) return Fail("record overlaps a node");

        uint8_t *node = At(nodeAddr);
        // An info word of 0x4D000003, for example, gives type 77 and 3 children, with bit 31 clear
        // so that the record is converted.
        uint32_t info = VtgRd32(node + 4);
        uint32_t type = info >> 24 & 0x7F;
        uint32_t count = info & 0xFFFFFF;
        if (!VtgChunk__IsTypeAllowed(type)) return kVtgWrongVersion;

        // All three words are copied before StoreNode can overwrite them; the checks and the
        // descent below work from these copies in both directions.
        uint32_t data = VtgRd32(node), children = VtgRd32(node + 8), name = VtgRd32(node + 12);
        guest::GuestAddr d = Target(data, base_), c = Target(children, base_), n = Target(name, base_);
        const VtgChunkType *desc = type < kVtgChunkTypeCount ? &kTypes.types[type] : nullptr;
        if (data) {
            uint32_t size = desc ? desc->recordSize : 0;
            if ((size && (d & 3)) || !image_.Holds(d, size ? size : 1)) return Fail("record outside the image");
        }
        // A node without a child array must have a count of 0. A nonzero array word is checked
        // even when the count is 0.
        if (children ? ((c & 3) || !image_.Holds(c, uint64_t(count) * sizeof(VtgChunk))) : count != 0)
            return Fail("child array outside the image");
        if (name && !image_.HoldsName(n)) return Fail("name outside the image");

        // Types from 90 up have no description, so they pass only without data or with the no-hook
        // bit set. The return below is what makes dereferencing desc further down valid.
        bool hooked = data && !(info & kVtgChunkNoHook);
        if (hooked && type >= kVtgChunkTypeCount) return kVtgWrongKind;

        // On the way to addresses the node is stored first, then its record, then its children; on
        // the way back the node's words are stored last.
        if (toAddresses_) {
            if (apply_) StoreNode(node, data, children, name);
            if (hooked && Mark(d, kMarkRecord))
                if (int r = Record(d, *desc)) return r;
            return Children(c, count, depth);
        }
        if (hooked && Mark(d, kMarkRecord))
            if (int r = Record(d, *desc)) return r;
        if (int r = Children(c, count, depth)) return r;
        if (apply_) StoreNode(node, data, children, name);
        return kVtgOk;
    }

private:
    // Does no checking of its own: the caller must have confirmed with Holds that the address lies
    // in the image.
    uint8_t *At(guest::GuestAddr a) { return host_ + (a - image_.begin); }

    // The address a field designates: an offset from `from` on the way to
    // addresses (wrapping like the console's adds), the value itself on the way back.
    guest::GuestAddr Target(uint32_t v, guest::GuestAddr from) const { return toAddresses_ ? from + v : v; }
    // Target yields the address to check, this the value to store; they differ only on the way
    // back. With a record at 0x1000, offset 0x20 becomes 0x1020; on return 0x1020 is checked as it
    // stands and 0x20 is written.
    uint32_t Converted(uint32_t v, guest::GuestAddr from) const { return toAddresses_ ? from + v : v - from; }

    // Zero words are skipped because 0 means none in both forms; adding the base would turn an
    // absent item into a pointer to the base.
    void StoreNode(uint8_t *node, uint32_t data, uint32_t children, uint32_t name)
    {
        if (data) VtgWr32(node, Converted(data, base_));
        if (children) VtgWr32(node + 8, Converted(children, base_));
        if (name) VtgWr32(node + 12, Converted(name, base_));
    }

    // False when already marked.
    bool Mark(guest::GuestAddr a, uint8_t bit)
    {
        uint8_t &m = marks_[(a - image_.begin) / 4];
        if (m & bit) return false;
        m |= bit;
        return true;
    }

    // Unlike Mark, this refuses a word that carries either word bit, whichever role claimed it
    // first, so an overlap is found no matter whether the node or the record is visited earlier.
    bool Claim(guest::GuestAddr a, uint8_t bit)
    {
        uint8_t &m = marks_[(a - image_.begin) / 4];
        if (m & (kMarkNodeWord | kMarkFieldWord)) return false;
        m |= bit;
        return true;
    }

    int Children(guest::GuestAddr c, uint32_t count, uint32_t depth)
    {
        for (uint32_t i = 0; i < count; i++)
            if (int r = Visit(c + i * uint32_t(sizeof(VtgChunk)), depth + 1)) return r;
        return kVtgOk;
    }

    // Tests only that the first byte of the target is inside the image; the extent of what lies
    // there is not checked.
    bool Points(uint32_t v, guest::GuestAddr from) const { return !v || image_.Holds(Target(v, from), 1); }

    // Offset fields count from the record itself; array elements too.
    int Record(guest::GuestAddr r, const VtgChunkType &desc)
    {
        // Offsets here are relative to r, not to base_ or to the array. With r at 0x2000, an array
        // offset of 0x10 and a count of 3, the elements sit at 0x2010, 0x2014 and 0x2018, and an
        // element value of 0x40 designates 0x2040.
        uint8_t *rec = At(r);
        for (uint32_t f = 0; f < desc.fieldCount; f++) {
            uint32_t v = VtgRd32(rec + desc.fields[f]);
            if (!Points(v, r)) return Fail("record field outside the image");
            if (v && !Claim(r + desc.fields[f], kMarkFieldWord)) return Fail("record overlaps a node");
            if (apply_ && v) VtgWr32(rec + desc.fields[f], Converted(v, r));
        }
        for (uint32_t k = 0; k < desc.arrayCount; k++) {
            const VtgChunkOffsetArray &a = desc.arrays[k];
            uint32_t v = VtgRd32(rec + a.field);
            if (!v) continue;
            guest::GuestAddr arr = Target(v, r);
            uint32_t count = ReadCount(rec, a);
            // The product is taken in 64 bits because a 4-byte count of 0x40000000 would wrap to 0
            // in 32 bits and pass the check.
            if ((arr & 3) || !image_.Holds(arr, uint64_t(count) * 4)) return Fail("offset array outside the image");
            uint8_t *elems = At(arr);
            for (uint32_t i = 0; i < count; i++) {
                uint32_t e = VtgRd32(elems + 4 * i);
                if (!Points(e, r)) return Fail("offset array element outside the image");
                if (e && !Claim(arr + 4 * i, kMarkFieldWord)) return Fail("offset array overlaps a node");
                if (apply_ && e) VtgWr32(elems + 4 * i, Converted(e, r));
            }
            // Claimed after the elements, so an array whose nonzero element lies on its own offset
            // field is refused here.
            if (!Claim(r + a.field, kMarkFieldWord)) return Fail("record overlaps a node");
            if (apply_) VtgWr32(rec + a.field, Converted(v, r));
        }
        return kVtgOk;
    }

    int Fail(const char *what)
    {
        VtgDebug__Printf("vtg: chunk tree refused: %s (image 0x%08x, %u bytes)\n", what, image_.begin, image_.size);
        return kVtgBadOffset;
    }

    VtgImage image_;
    guest::GuestAddr base_;
    bool toAddresses_;
    bool apply_;
    uint8_t *host_;
    std::vector<uint8_t> marks_;
};

// Each pass needs its own Walker: the marks left by the checking pass would make a second Visit
// return at the root without converting anything.
int Convert(VtgChunk *node, guest::GuestAddr base, const VtgImage &image, bool toAddresses)
{
    guest::GuestAddr root = guest::ToGuest(node);
    if (int r = Walker(image, base, toAddresses, false).Visit(root, 0)) return r;
    return Walker(image, base, toAddresses, true).Visit(root, 0);
}

}  // namespace

// Numbers outside the table get the entry of type 0, which lists no fields, so the index stays in
// range.
const VtgChunkType &VtgChunk__GetTypeInfo(uint32_t type) { return kTypes.types[type < kVtgChunkTypeCount ? type : 0]; }

bool VtgChunk__IsTypeAllowed(uint32_t type)
{
    switch (type) {
    case 4: case 22: case 36: case 44: case 46: case 47: case 54:
    case 63: case 64: case 65: case 72: case 78: case 81:
        return false;
    default:
        return true;
    }
}

int VtgChunk__Relocate(VtgChunk *node, guest::GuestAddr base, const VtgImage &image)
{
    return Convert(node, base, image, true);
}

// The base must be the one given to VtgChunk__Relocate, since it is subtracted from the node
// words; record words use the record's own address instead.
int VtgChunk__Unrelocate(VtgChunk *node, guest::GuestAddr base, const VtgImage &image)
{
    return Convert(node, base, image, false);
}

// The list must be in pointer form with its children in ascending strcmp order. With 5 children
// the first probe is index 2, then 0 or 3. Among equal names the result is whichever the halving
// meets first, not necessarily the lowest index. A child without a name compares as the empty
// string.
int VtgChunk__FindChild(const VtgChunk *list, const char *name)
{
    if (!list || !name) return -1;
    int lo = 0, hi = int(VtgChunk__GetCount(list)) - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const VtgChunk *child = VtgChunk__GetChild(list, uint32_t(mid));
        const char *childName = child ? child->name.get() : nullptr;
        int c = std::strcmp(name, childName ? childName : "");
        if (c < 0)
            hi = mid - 1;
        else if (c == 0)
            return mid;
        else
            lo = mid + 1;
    }
    return -1;
}
