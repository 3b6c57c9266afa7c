// Resource packages: a loaded file seen as a tree of named resources (models,
// motions, collision files, pictures, folders), chained so that lookups fall
// through resident, map and event packs; and the volatile-memory area that
// holds the field's phase pack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CMFileReader.h"
#include "platform/GuestMemory.h"

struct VtgModelFile;

// One 48-byte entry. data holds an offset from the list's first entry on
// disc and the guest address once the package is loaded.
struct CMPackageEntry {
    uint16_t count;     // entries in the list; read only in the first entry
    uint16_t type;
    Ptr32<uint8_t> data;
    uint32_t size;
    uint32_t unused;
    char name[32];
};
static_assert(sizeof(CMPackageEntry) == 48 && offsetof(CMPackageEntry, name) == 16);

enum : uint16_t {
    kPackageModel = 1,
    kPackageMotion = 2,
    kPackageCollision = 3,
    kPackageGim = 4,
    kPackageGimAlt = 5,
    kPackageFolder = 20,
    kPackageFolderAlt = 21,
};

// Relocate's results.
enum : int {
    kPackageOk = 0,
    kPackageRefused = 1,    // some entries reached outside their list and were dropped (data 0)
    kPackageFatal = 2,      // a motion or collision file failed its check
};

class CMPackage {
public:
    // Loads the file at path (".lzs" files decoded in place), relocates it and
    // appends itself to chain. A file that cannot be read gives a package
    // without entries; a bad motion or collision file ends the program.
    CMPackage(const char *path, CMPackage *chain);
    // Wraps size bytes of package data already in guest memory.
    CMPackage(void *data, uint32_t size, CMPackage *chain, int relocate);
    ~CMPackage();
    CMPackage(const CMPackage &) = delete;
    CMPackage &operator=(const CMPackage &) = delete;

    static CMPackage *CMPackage_File(const char *path, CMPackage *chain) { return new CMPackage(path, chain); }
    static CMPackage *CMPackage_Memory(void *data, uint32_t size, CMPackage *chain, int relocate)
    {
        return new CMPackage(data, size, chain, relocate);
    }

    void LinkAfter(CMPackage *chain);
    void Unlink();

    // size: the bytes the list tree may use (its package's size).
    static CMPackageEntry *FindEntry(CMPackageEntry *list, const char *name, uint32_t size = UINT32_MAX);
    static void *FindData(CMPackage *package, const char *name);
    static void *FindDataAlt(CMPackage *package, const char *name) { return FindData(package, name); }
    static uint32_t FindSize(CMPackage *package, const char *name);
    static CMPackageEntry *FindEntryInChain(CMPackage *package, const char *name);
    static void *FindModelOrDummy(CMPackage *package, const char *name);

    // Makes a list tree absolute and prepares its 3D library files. size is
    // the bytes from list onward that the tree may use.
    static int Relocate(CMPackageEntry *list, uint32_t size);
    static void ReplaceMaterialMode(VtgModelFile *model, uint32_t newPreset, uint32_t oldPreset);

    CMPackage *GetPrev() const { return prev_; }
    CMPackage *GetNext() const { return next_; }
    CMPackageEntry *GetRoot() const { return root_; }
    uint32_t GetSize() const { return size_; }
    bool IsVolatile() const { return isVolatile_ != 0; }
    void SetOwnData(bool own) { ownData_ = own ? 1 : 0; }

    void *attachment = nullptr;     // the owner's; never touched here

private:
    friend void ReloadMainMapPackage();
    void LoadPacked(const char *path, uint32_t fileSize);
    void Attach(void *data, uint32_t size, bool relocate, const char *what);

    CMPackage *prev_ = nullptr;
    CMPackage *next_ = nullptr;
    CMPackageEntry *root_ = nullptr;   // null when the data holds no list
    CMFileReader reader_;
    uint8_t ownData_ = 0;
    uint8_t isVolatile_ = 0;
    uint8_t *tempBuffer_ = nullptr;
    uint8_t *data_ = nullptr;
    uint32_t size_ = 0;
};

// 0 when equal: bytes 97..127 are folded down by 32 before comparing.
int CompareNameNoCase(const char *a, const char *b);

struct VolatileMemState {
    char path[64];
    CMPackage *package;
    uint8_t present;
    uint8_t reloaded;
    uint8_t locked;
    void *area;
    uint32_t areaSize;
};
VolatileMemState &GetVolatileMemState();

void ProbeVolatileMem();
// Locks the area and decodes an LZS image of packedSize bytes into it; false
// (nothing decoded) when the lock is refused or the image is bad or too big.
bool DecodeToVolatileMem(const void *packed, uint32_t packedSize, uint32_t *decodedSize);
void ReloadMainMapPackage();
void UnlockVolatileMem();
