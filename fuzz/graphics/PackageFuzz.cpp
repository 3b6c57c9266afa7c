// Package relocation (with every 3D library file inside it) and the name
// lookups over arbitrary bytes. Relocate reports a failing motion or
// collision file instead of ending the program; only the loaders exit.
#include "fuzz/GuestInput.h"
#include "graphics/CMPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(CMPackageEntry) || size > (1u << 20)) return 0;
    GuestInput input(data, size);
    uint8_t *p = input.bytes;
    if (!p) return 0;
    int r = CMPackage::Relocate(reinterpret_cast<CMPackageEntry *>(p), uint32_t(size));
    if (r != kPackageFatal) {
        CMPackage package(p, uint32_t(size), nullptr, 0);
        CMPackage::FindData(&package, "hero.vtr");
        CMPackage::FindModelOrDummy(&package, "CHARS");
        CMPackage::FindSize(&package, "a.bin");
    }
    return 0;
}
