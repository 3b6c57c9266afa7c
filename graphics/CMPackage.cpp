// Resource packages: loading (plain and in-place LZS), the checked relocation
// of entry trees and their 3D library files, chains and name lookups.
#include "graphics/CMPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/Lzs.h"
#include "vtg/VtgCollision.h"
#include "vtg/VtgFileImage.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace {

// Turns a loaded file into a tree of 48-byte named entries and answers name lookups over a chain
// of such files. Once the data is in memory, Attach has Relocate walk the tree, which checks
// bounds, turns offsets into guest addresses and prepares model, motion and collision files on the
// way. Lookups go through a tree depth first, comparing a folder before its children, then follow
// next_ to later packages; the first match wins. The destructor releases the data only when
// ownData_ is set.
constexpr uint32_t kMaxFolderDepth = 16;
constexpr uint32_t kEntrySize = sizeof(CMPackageEntry);

bool IsFolder(uint16_t type) { return type == kPackageFolder || type == kPackageFolderAlt; }

// Entry names fill at most 32 bytes; one without a terminator ends there.
int CompareEntryName(const char (&entry)[32], const char *name)
{
    char a[33];
    std::memcpy(a, entry, 32);
    a[32] = 0;
    return CompareNameNoCase(a, name);
}

struct Relocation {
    std::vector<guest::GuestAddr> lists;    // every list converted so far: a folder may not lead back
    std::vector<guest::GuestAddr> files;    // every 3D library file converted so far
    int result = kPackageOk;
};

bool Seen(const std::vector<guest::GuestAddr> &v, guest::GuestAddr a)
{
    for (guest::GuestAddr x : v)
        if (x == a) return true;
    return false;
}

// The entry keeps its name, so FindEntry still returns it, with data 0 and size 0. In a chain it
// therefore hides an entry of the same name in a later package.
void Refuse(Relocation &r, CMPackageEntry &e, const char *why)
{
    std::fprintf(stderr, "package: entry %.32s refused: %s\n", e.name, why);
    e.data = Ptr32<uint8_t>();
    e.size = 0;
    if (r.result == kPackageOk) r.result = kPackageRefused;
}

// False when the program must stop (a motion or collision file failed).
bool PrepareFile(Relocation &r, CMPackageEntry &e)
{
    uint8_t *data = e.data.get();
    // Two entries may share one file. Converting it a second time would take its addresses for
    // offsets, so the second entry only gets its own address.
    if (e.type < kPackageModel || e.type > kPackageCollision || Seen(r.files, e.data.addr)) return true;
    // A file read from the disc holds offsets; one that claims addresses is damaged.
    uint32_t stateAt = e.type == kPackageModel ? 12 : e.type == kPackageMotion ? 22 : 16;
    // stateAt is where each kind keeps its mark for offsets or addresses; a motion, for example,
    // needs at least 22 + 2 = 24 bytes. Models and motions must start on a 16-byte boundary,
    // collision files on a 4-byte one.
    if (e.size < stateAt + 2 || (e.data.addr & (e.type == kPackageCollision ? 3 : 15))) {
        Refuse(r, e, "too short or misaligned for its kind");
        return true;
    }
    // The mark reads differently in each kind: offsets are 0 in a model, 1 in a motion and any
    // nonzero value in a collision file.
    bool offsets = e.type == kPackageModel ? VtgRd32(data + 12) == 0
                 : e.type == kPackageMotion ? VtgRd16(data + 22) == 1 : data[16] != 0;
    if (!offsets) {
        Refuse(r, e, "file already claims to hold addresses");
        return true;
    }
    r.files.push_back(e.data.addr);
    switch (e.type) {
    case kPackageModel: {
        auto *model = reinterpret_cast<VtgModelFile *>(data);
        if (int code = VtgModelFile__SetRelocation(model, e.size, 1)) {
            Refuse(r, e, code == kVtgBadOffset ? "model reaches outside its data" : "not a model file");
            return true;
        }
        char name[33] = {};
        std::memcpy(name, e.name, 32);
        // The new preset comes first in the call: preset 2 becomes 16 in models whose entry name
        // lacks main_map. This must follow the relocation, because a model whose state is not 1 is
        // ignored.
        if (!std::strstr(name, "main_map")) CMPackage::ReplaceMaterialMode(model, 16, 2);
        return true;
    }
    case kPackageMotion:
        // A bad model costs only its own entry, but a bad motion or collision file returns false,
        // which RelocateList passes up until Attach ends the program.
        if (int code = VtgMotion__Relocate(reinterpret_cast<VtgMotion *>(data), e.size)) {
            std::fprintf(stderr, "package: motion %.32s failed its check (%d)\n", e.name, code);
            return false;
        }
        return true;
    case kPackageCollision: {
        auto *c = reinterpret_cast<VtgCollision *>(data);
        // The collision relocation trusts its input: check the tag first.
        int code = e.size >= sizeof(VtgCollision) ? VtgCollision__Check(c) : kVtgWrongKind;
        if (!code) code = VtgCollision__Relocate(c, e.size);
        if (code) {
            std::fprintf(stderr, "package: collision file %.32s failed its check (%d)\n", e.name, code);
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// One list at L inside image; its data offsets count from L. A folder's data
// is its child list: its children's data may lie anywhere in the package, so
// every entry is bounded by the package image, not by its folder's size.
bool RelocateList(Relocation &r, CMPackageEntry *list, const VtgImage &image, uint32_t depth)
{
    guest::GuestAddr l = guest::ToGuest(list);
    r.lists.push_back(l);
    uint32_t count = list->count;
    if (count && !image.Holds(l, uint64_t(count) * kEntrySize)) {
        std::fprintf(stderr, "package: list of %u entries runs past its data\n", count);
        list->count = 0;
        r.result = kPackageRefused;
        count = 0;
    }
    for (uint32_t i = 0; i < count; i++) {
        CMPackageEntry &e = list[i];
        // Offsets count from this list, not from the package: in a list 256 bytes into the
        // package, offset 48 means byte 304. The raw offset is compared with the image size as
        // well, so one that wraps round 32 bits is refused.
        guest::GuestAddr at = l + e.data.addr;
        if (e.data.addr >= image.size || !image.Holds(at, e.size)) {
            Refuse(r, e, "data outside the package");
            continue;
        }
        e.data.addr = at;
        if (!IsFolder(e.type)) {
            if (!PrepareFile(r, e)) return false;
            continue;
        }
        // Lists converted anywhere in the tree count, not only the ones above. When two folders
        // share a child list the second is refused, because the entries already hold addresses. A
        // folder with offset 0 points at its own list and is refused too.
        bool seen = Seen(r.lists, at);
        if (seen || depth >= kMaxFolderDepth || (at & 3) || !image.Holds(at, kEntrySize)) {
            Refuse(r, e, seen ? "folder leads back to a list already loaded" : "folder too deep or its list outside the package");
            continue;
        }
        if (!RelocateList(r, reinterpret_cast<CMPackageEntry *>(e.data.get()), image, depth + 1)) return false;
    }
    // The graphics engine must see the prepared command lists.
    VtgSystem__WritebackCache();
    return true;
}

// Lists are checked again at lookup time against the bytes they may use:
// relocating a file that overlaps a list may have rewritten its fields.
CMPackageEntry *FindIn(CMPackageEntry *list, const VtgImage &image, const char *name, uint32_t depth)
{
    // The first entry must lie inside the image before its count can be read; the count then
    // decides how many bytes have to fit.
    if (!list || depth > kMaxFolderDepth || (guest::ToGuest(list) & 3) || !image.Holds(guest::ToGuest(list), kEntrySize) ||
        !image.Holds(guest::ToGuest(list), list->count * uint64_t(kEntrySize)))
        return nullptr;
    for (uint32_t i = 0; i < list->count; i++) {
        CMPackageEntry &e = list[i];
        if (CompareEntryName(e.name, name) == 0) return &e;
        if (IsFolder(e.type) && e.data && image.Holds(e.data.addr, e.size))
            if (CMPackageEntry *hit = FindIn(reinterpret_cast<CMPackageEntry *>(e.data.get()), image, name, depth + 1))
                return hit;
    }
    return nullptr;
}

bool Contains(const char *s, const char *part) { return std::strstr(s, part) != nullptr; }

}  // namespace

// Tells equal from different only, so it cannot be used for sorting. The fold also makes { equal
// to [, as 123 - 32 = 91. A name differs from a longer one that begins with it.
int CompareNameNoCase(const char *a, const char *b)
{
    for (;; a++, b++) {
        uint8_t ca = uint8_t(*a), cb = uint8_t(*b);
        if (ca == 0) return cb != 0;
        if (ca >= 97 && ca <= 127) ca -= 32;
        if (cb >= 97 && cb <= 127) cb -= 32;
        if (ca != cb) return 1;
    }
}

CMPackage::CMPackage(const char *path, CMPackage *chain)
{
    if (!path || !reader_.Open(path)) {
        std::fprintf(stderr, "package: cannot open %s\n", path ? path : "(null)");
    } else {
        uint32_t fileSize = reader_.GetSize();
        if (Contains(path, ".lzs")) {
            LoadPacked(path, fileSize);
        } else if (fileSize) {
            auto *data = static_cast<uint8_t *>(GetHeapMng()->Alloc(fileSize, 16, GetHeapMng()->direction));
            if (data) reader_.Read(data, fileSize);
            reader_.Wait();
            reader_.Close();
            ownData_ = 1;
            Attach(data, fileSize, true, path);
        }
        reader_.Close();
    }
    next_ = nullptr;
    // The package joins the chain even when loading failed; with root_ null the lookups pass over
    // it.
    if (chain)
        LinkAfter(chain);
    else
        prev_ = nullptr;
}

// ownData_ stays 0, so the caller keeps the data and must not free it while the package is in use.
// relocate must be 0 for a tree converted before, since its addresses would be taken for offsets.
CMPackage::CMPackage(void *data, uint32_t size, CMPackage *chain, int relocate)
{
    Attach(data, size, relocate != 0, "package in memory");
    next_ = nullptr;
    if (chain) LinkAfter(chain);
}

void CMPackage::LoadPacked(const char *path, uint32_t fileSize)
{
    uint32_t decoded = 0;
    if (fileSize < 4) {
        std::fprintf(stderr, "package: %s is too short for an LZS file\n", path);
        return;
    }
    // The first four bytes give the decoded size. The file is then opened again because the
    // decoder is given it from the start, those bytes included.
    reader_.Read(&decoded, 4);
    reader_.Wait();
    reader_.Close();
    if (!reader_.Open(path)) return;
    VolatileMemState &vm = GetVolatileMemState();
    if (Contains(path, "mapdata/epc") && !Contains(path, "_tex")) {
        isVolatile_ = 1;
        // vm.path must hold the whole path, so 63 characters is the limit. ownData_ is still 0 on
        // the early returns, so the destructor then leaves the heap and the volatile area alone.
        if (std::strlen(path) >= sizeof vm.path) {
            std::fprintf(stderr, "package: path %s too long for the volatile area\n", path);
            return;
        }
        tempBuffer_ = static_cast<uint8_t *>(GetHeapMng()->Alloc(fileSize, 16, 1));
        if (!tempBuffer_) return;
        reader_.Read(tempBuffer_, fileSize);
        reader_.Wait();
        reader_.Close();
        if (DecodeToVolatileMem(tempBuffer_, fileSize, &decoded)) {
            std::snprintf(vm.path, sizeof vm.path, "%s", path);
            vm.present = 1;
            vm.package = this;
            ownData_ = 1;
            Attach(vm.area, decoded, true, path);
        }
        GetHeapMng()->Free(tempBuffer_);
        tempBuffer_ = nullptr;
        return;
    }
    // The packed file goes at the tail of one block and decodes towards its
    // start; the slack keeps the write position behind the unread input.
    uint32_t blockSize = LzsInPlaceBufferSize(decoded, fileSize);
    if (!blockSize) {
        std::fprintf(stderr, "package: %s: %u packed bytes do not fit behind %u decoded ones\n", path, fileSize, decoded);
        return;
    }
    auto *block = static_cast<uint8_t *>(GetHeapMng()->Alloc(blockSize, 16, Contains(path, "_tex") ? 1 : 0));
    if (!block) return;
    uint8_t *packed = block + blockSize - fileSize;
    reader_.Read(packed, fileSize);
    reader_.Wait();
    reader_.Close();
    // The result must match the size in the header exactly; otherwise the block is freed and the
    // package stays without entries.
    if (LzsDecode(packed, fileSize, block, decoded) != decoded) {
        std::fprintf(stderr, "package: %s does not decode\n", path);
        GetHeapMng()->Free(block);
        return;
    }
    ownData_ = 1;
    Attach(block, decoded, true, path);
}

void CMPackage::Attach(void *data, uint32_t size, bool relocate, const char *what)
{
    data_ = static_cast<uint8_t *>(data);
    size_ = size;
    // Smaller than one entry: nothing to look up.
    root_ = data && size >= kEntrySize ? static_cast<CMPackageEntry *>(data) : nullptr;
    if (root_ && relocate && Relocate(root_, size) == kPackageFatal) {
        std::fprintf(stderr, "package: %s cannot be used\n", what);
        std::exit(1);
    }
}

CMPackage::~CMPackage()
{
    Unlink();
    if (ownData_) {
        VolatileMemState &vm = GetVolatileMemState();
        if (isVolatile_) {
            // Only the package that the area belongs to now may unlock it; one loaded later may
            // have taken its place.
            if (vm.package == this) {
                UnlockVolatileMem();
                vm.present = 0;
                vm.package = nullptr;
            }
        } else {
            GetHeapMng()->Free(data_);
        }
    }
}

// chain may be any member, since the walk goes on to the last package. next_ is not touched here,
// so it must be null beforehand, as both constructors make sure.
void CMPackage::LinkAfter(CMPackage *chain)
{
    CMPackage *last = chain;
    while (last->next_) last = last->next_;
    prev_ = last;
    last->next_ = this;
}

void CMPackage::Unlink()
{
    if (prev_) prev_->next_ = next_;
    if (next_) next_->prev_ = prev_;
}

int CMPackage::Relocate(CMPackageEntry *list, uint32_t size)
{
    VtgImage image = VtgImage::Of(list, size);
    if (!image.size || size < kEntrySize || (image.begin & 3)) return kPackageRefused;
    Relocation r;
    if (!RelocateList(r, list, image, 0)) return kPackageFatal;
    return r.result;
}

void CMPackage::ReplaceMaterialMode(VtgModelFile *model, uint32_t newPreset, uint32_t oldPreset)
{
    if (!model || model->state != 1) return;
    const VtgChunk *materials = VtgChunk__GetChild(&model->root, 0);
    uint32_t count = materials ? VtgChunk__GetCount(materials) : 0;
    for (uint32_t m = 0; m < count; m++) {
        VtgChunk *material = VtgChunk__GetChild(materials, m);
        bool changed = false;
        for (uint32_t l = 0; l < VtgMaterial__GetLayerCount(material); l++) {
            VtgChunk *layer = VtgMaterial__GetLayer(material, l);
            if (!layer || VtgChunk__GetType(layer) != 38 || !VtgChunk__HasData(layer)) continue;
            uint8_t *rec = layer->data.get();
            if (VtgRd32(rec + kVtgLayerBlendPreset) == oldPreset) {
                VtgWr32(rec + kVtgLayerBlendPreset, newPreset);
                changed = true;
            }
        }
        // The counter goes up once for a changed material, however many of its layers changed.
        if (changed && VtgChunk__GetType(material) == 37 && VtgChunk__HasData(material)) {
            uint8_t *rec = material->data.get();
            VtgWr32(rec + kVtgMaterialCounter, VtgRd32(rec + kVtgMaterialCounter) + 1);
        }
    }
}

CMPackageEntry *CMPackage::FindEntry(CMPackageEntry *list, const char *name, uint32_t size)
{
    if (!name || !list) return nullptr;
    guest::GuestAddr at = guest::ToGuest(list);
    // Cuts size down to what is left of guest memory: with the default size, a list 4096 bytes
    // before the end gets a room of 4096. The list must therefore lie in guest memory.
    uint32_t room = uint32_t(std::min<uint64_t>(size, guest::kRamBase + uint64_t(guest::RamSize()) - at));
    return FindIn(list, {at, room}, name, 0);
}

// Goes forward from the given package only, so the first one must be passed to search the whole
// chain.
CMPackageEntry *CMPackage::FindEntryInChain(CMPackage *package, const char *name)
{
    for (CMPackage *p = package; p; p = p->next_)
        if (CMPackageEntry *e = FindEntry(p->root_, name, p->size_)) return e;
    return nullptr;
}

void *CMPackage::FindData(CMPackage *package, const char *name)
{
    CMPackageEntry *e = FindEntryInChain(package, name);
    return e ? e->data.get() : nullptr;
}

uint32_t CMPackage::FindSize(CMPackage *package, const char *name)
{
    CMPackageEntry *e = FindEntryInChain(package, name);
    return e ? e->size : 0;
}

// The fallback model is looked up in the same chain, so the result is null when that holds
// neither. A refused model also leads to the fallback, since its data is 0.
void *CMPackage::FindModelOrDummy(CMPackage *package, const char *name)
{
    if (void *data = FindData(package, name)) return data;
    return FindData(package, "karikari_00.vtr");
}
