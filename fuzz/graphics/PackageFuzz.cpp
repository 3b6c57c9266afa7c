// Package relocation (with every 3D library file inside it) and the name
// lookups over arbitrary bytes. Relocate reports a failing motion or
// collision file instead of ending the program; only the loaders exit.
#include <cstring>

#include "core/CMHeapMng.h"
#include "graphics/CMPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(CMPackageEntry) || size > (1u << 20)) return 0;
    // Guest memory from the game heap: relocation converts to guest addresses.
    auto *p = static_cast<uint8_t *>(GetHeapMng()->Alloc(uint32_t(size), 16, 1));
    if (!p) return 0;
    std::memcpy(p, data, size);
    int r = CMPackage::Relocate(reinterpret_cast<CMPackageEntry *>(p), uint32_t(size));
    if (r != kPackageFatal) {
        CMPackage package(p, uint32_t(size), nullptr, 0);
        CMPackage::FindData(&package, "hero.vtr");
        CMPackage::FindModelOrDummy(&package, "CHARS");
        CMPackage::FindSize(&package, "a.bin");
    }
    GetHeapMng()->Free(p);
    return 0;
}
