// Motion files: checked relocation in both directions and the track lookups.
#include "vtg/VtgMotion.h"

#include <cstring>

#include "vtg/VtgMotionEval.h"
#include "vtg/VtgFindNamed.h"

namespace {

// Converts a motion file in place between offsets and addresses and answers track and key queries
// on it. Both directions run through Convert, which checks the header, lets CheckMotion walk the
// data without writing, and then has Shift change the fields. A refused file is therefore left as
// it was. The lookups read the pointer fields as addresses, so they need a file that has been
// relocated.
bool Aligned(guest::GuestAddr a, uint32_t n) { return (a & (n - 1)) == 0; }

// Everything that relocation follows, checked before anything is written.
// `from` is 0 when the fields hold addresses and the file's address when they
// hold offsets.
const char *CheckMotion(const VtgMotion *m, const VtgImage &image, guest::GuestAddr from)
{
    // Makes one set of checks serve both directions: with from = 0x1000 an offset 0x70 becomes
    // 0x1070, and with from = 0 a stored 0x1070 stays itself.
    auto at = [&](uint32_t v) { return from + v; };
    struct { uint32_t v; uint32_t align; } tables[] = {{m->vectors.addr, 16}, {m->values.addr, 4}, {m->quantised.addr, 4}};
    // The header stores no table lengths, so this loop tests the alignment and first byte of each
    // table that is present.
    for (const auto &t : tables)
        if (t.v && (!Aligned(at(t.v), t.align) || !image.Holds(at(t.v), 1))) return "table";
    // No track array is acceptable only together with a track count of 0.
    if (!m->tracks) return m->trackCount ? "track records" : nullptr;
    guest::GuestAddr tracksAt = at(m->tracks.addr);
    // Kept in 64 bits so that the end cannot wrap around for an array near the top of the address
    // range.
    uint64_t tracksEnd = uint64_t(tracksAt) + m->trackCount * 12u;
    // The records' fields are converted in place: they may not overlap the
    // header or the key tables read through them.
    if (!Aligned(tracksAt, 4) || !image.Holds(tracksAt, m->trackCount * 12u) || tracksAt < image.begin + sizeof(VtgMotion))
        return "track records";
    const auto *tracks = guest::FromGuest<VtgMotionTrack>(at(m->tracks.addr), m->trackCount);
    uint32_t stride = m->keyStride;
    for (uint32_t i = 0; i < m->trackCount; i++) {
        const VtgMotionTrack &t = tracks[i];
        if (t.name && !image.HoldsName(at(t.name.addr))) return "track name";
        if (!t.keys) continue;
        // Key tables are read with the header's stride here and in GetKeyTime, while the track has
        // one of its own, so the larger sets the size: 10 keys with strides 4 and 5 need 10 * 5 *
        // 2 = 100 bytes.
        uint32_t widest = t.keyStride > stride ? t.keyStride : stride;
        guest::GuestAddr keysAt = at(t.keys.addr);
        uint64_t keysLen = uint64_t(t.keyCount) * widest * 2;
        if (!Aligned(keysAt, 2) || !image.Holds(keysAt, keysLen) || keysAt < image.begin + sizeof(VtgMotion) ||
            (keysAt < tracksEnd && keysAt + keysLen > tracksAt))
            return "key table";
        // The key-time lookups read the value pool through each key's first index.
        if (!m->values || !stride) continue;
        const uint16_t *keys = guest::FromGuest<uint16_t>(at(t.keys.addr), uint32_t(t.keyCount) * widest);
        for (uint32_t k = 0; k < t.keyCount; k++)
            if (!image.Holds(at(m->values.addr) + keys[k * stride] * 4u, 4)) return "key time index";
    }
    return VtgMotion__CheckEvalData(m, image, from);
}

// Adds delta to every non-zero offset field (the track array's own first,
// since the tracks are read through it).
void Shift(VtgMotion *m, uint32_t delta, bool toAddresses)
{
    // Zero means absent and must stay zero, or a missing table would turn into a pointer to the
    // file's start.
    auto shift = [&](uint32_t &v) { if (v) v += delta; };
    VtgMotionTrack *tracks = nullptr;
    // The track array can be reached only while its field holds an address: after the shift on the
    // way in, before it on the way out.
    if (toAddresses) {
        shift(m->tracks.addr);
        tracks = m->tracks.get();
    } else {
        tracks = m->tracks.get();
        shift(m->tracks.addr);
    }
    shift(m->vectors.addr);
    shift(m->values.addr);
    shift(m->quantised.addr);
    for (uint32_t i = 0; tracks && i < m->trackCount; i++) {
        shift(tracks[i].name.addr);
        shift(tracks[i].keys.addr);
    }
}

int Convert(VtgMotion *file, uint32_t size, bool toAddresses)
{
    // 16 bytes cover the tag and version, so a short file of another kind is reported as such
    // before the full header size is required.
    if (!file || size < 16) return kVtgWrongKind;
    if (VtgMotion__Check(file)) return kVtgWrongKind;
    if (!VtgMotion__CheckVersion(file)) return kVtgWrongVersion;
    if (size < sizeof(VtgMotion)) return kVtgBadOffset;
    // A file already in the wanted form is left alone, so a repeated call does not add the base
    // twice.
    if (file->state == (toAddresses ? 0 : 1)) return kVtgOk;
    VtgImage image = VtgImage::Of(file, size);
    if (!image.size) return kVtgBadOffset;
    if (const char *bad = CheckMotion(file, image, toAddresses ? image.begin : 0)) {
        VtgDebug__Printf("vtg: motion refused: %s outside the file\n", bad);
        return kVtgBadOffset;
    }
    // Going back adds the negated base and relies on unsigned wraparound: 0x1070 + (0 - 0x1000)
    // gives 0x70.
    Shift(file, toAddresses ? image.begin : 0u - image.begin, toAddresses);
    // Set after the shift, so the state matches what the fields now hold.
    file->state = toAddresses ? 0 : 1;
    return kVtgOk;
}

// Tests for null and the tag; version and state are not looked at.
bool Valid(const VtgMotion *file) { return file && VtgMotion__Check(file) == kVtgOk; }

}  // namespace

// Compares eight bytes, the seven letters and the terminating zero. The file must not be null.
int VtgMotion__Check(const VtgMotion *file) { return std::memcmp(file->tag, "VTG_VTM", 8) == 0 ? kVtgOk : kVtgWrongKind; }

// Non-zero means the version matches, the reverse of VtgMotion__Check, where 0 is success.
int VtgMotion__CheckVersion(const VtgMotion *file) { return file->version == kVtgMotionVersion; }

int VtgMotion__Relocate(VtgMotion *file, uint32_t size) { return Convert(file, size, true); }

int VtgMotion__Unrelocate(VtgMotion *file, uint32_t size) { return Convert(file, size, false); }

uint32_t VtgMotion__GetTrackCount(const VtgMotion *file) { return Valid(file) ? file->trackCount : 0xFFFFFFFFu; }

// Checks the range but not the tag. The records are 12 bytes each, so track 3 lies 36 bytes into
// the array.
VtgMotionTrack *VtgMotion__GetTrack(const VtgMotion *file, uint32_t i)
{
    if (!file || i >= file->trackCount || !file->tracks) return nullptr;
    return guest::FromGuest<VtgMotionTrack>(file->tracks.addr + i * uint32_t(sizeof(VtgMotionTrack)));
}

const char *VtgMotion__GetTrackName(const VtgMotion *file, uint32_t i)
{
    if (!Valid(file)) return nullptr;
    const VtgMotionTrack *t = VtgMotion__GetTrack(file, uint16_t(i));
    return t ? t->name.get() : nullptr;
}

int VtgMotion__FindTrack(const VtgMotion *file, const char *name)
{
    if (!file) return -1;
    return VtgFindNamed(file->trackCount, name, [file](uint32_t i) {
        const VtgMotionTrack *t = VtgMotion__GetTrack(file, i);
        return t ? t->name.get() : nullptr;
    });
}

// 65535 stands for a missing track, and GetKeyTimes relies on that value.
uint32_t VtgMotion__GetKeyCount(const VtgMotion *file, uint32_t i)
{
    const VtgMotionTrack *t = VtgMotion__GetTrack(file, i);
    return t ? t->keyCount : 65535;
}

// Any missing piece gives 0.0f, which a caller cannot tell from a key at time 0.
float VtgMotion__GetKeyTime(const VtgMotion *file, uint32_t track, uint32_t key)
{
    if (!Valid(file)) return 0.0f;
    const VtgMotionTrack *t = VtgMotion__GetTrack(file, track);
    if (!t || key >= t->keyCount || !t->keys || !file->values || !file->keyStride) return 0.0f;
    const uint16_t *keys = guest::FromGuest<uint16_t>(t->keys.addr, uint32_t(t->keyCount) * file->keyStride);
    if (!keys) return 0.0f;
    // The first index of a key selects its time: with stride 5, key 2 reads keys[10], and a 7
    // there means the float 28 bytes into the pool.
    const float *time = guest::FromGuest<float>(file->values.addr + keys[key * file->keyStride] * 4u);
    return time ? *time : 0.0f;
}

// out needs room for as many floats as GetKeyCount reports. Success returns the track number
// itself, and a track without keys writes nothing.
uint32_t VtgMotion__GetKeyTimes(const VtgMotion *file, float *out, uint32_t track)
{
    uint32_t keys = VtgMotion__GetKeyCount(file, track);
    if (keys == 65535) return 65535;
    for (uint32_t k = 0; k < keys; k++) out[k] = VtgMotion__GetKeyTime(file, track, k);
    return track;
}
