// The volatile-memory area: the field's phase pack lives there while the
// console is awake; it is given back before a suspend and read, decoded and
// relocated again afterwards.
#include "graphics/CMPackage.h"

#include <cstdio>

#include "core/CMHeapMng.h"
#include "core/Lzs.h"
#include "platform/VolatileMem.h"

// Tracks one shared record of the volatile area: its address and size, whether the lock is held,
// and which package lives there. Decoding takes the lock, keeps it on success and leaves the
// area's address in the record. The unlock step hands the area back, and a reload then reads the
// packed file again, decodes it and attaches the package to the result. A reload does nothing
// while the lock is held, so the unlock has to come first.
VolatileMemState &GetVolatileMemState()
{
    static VolatileMemState state{};
    return state;
}

void ProbeVolatileMem()
{
    VolatileMemState &vm = GetVolatileMemState();
    vm.reloaded = 0;
    vm.locked = 0;
    void *area = nullptr;
    uint32_t size = 0;
    if (volmem::TryLock(0, &area, &size) >= 0) {
        // The lock is taken just to learn the address and size, so it goes straight back.
        volmem::Unlock(0);
        vm.area = area;
        vm.areaSize = size;
    }
}

bool DecodeToVolatileMem(const void *packed, uint32_t packedSize, uint32_t *decodedSize)
{
    VolatileMemState &vm = GetVolatileMemState();
    void *area = nullptr;
    uint32_t size = 0;
    if (volmem::TryLock(0, &area, &size) < 0) {
        std::fprintf(stderr, "package: the volatile-memory area is not free\n");
        return false;
    }
    vm.locked = 1;
    vm.area = area;
    vm.areaSize = size;
    uint32_t decoded = LzsDecodedSize(packed, packedSize);
    // The size is compared with the area before decoding, so an oversized file writes nothing; a
    // short decode fails too.
    if (decoded == kLzsError || decoded > size || LzsDecode(packed, packedSize, area, decoded) != decoded) {
        std::fprintf(stderr, "package: the packed file does not decode into the volatile area (%u of %u bytes)\n", decoded, size);
        UnlockVolatileMem();
        return false;
    }
    if (decodedSize) *decodedSize = decoded;
    return true;
}

void ReloadMainMapPackage()
{
    VolatileMemState &vm = GetVolatileMemState();
    CMPackage *p = vm.package;
    // Still holding the area means nothing overwrote it.
    if (!vm.present || !p || vm.locked) return;
    CMFileReader &reader = p->reader_;
    if (!reader.Open(vm.path)) return;
    uint32_t size = reader.GetSize();
    auto *block = size ? static_cast<uint8_t *>(GetHeapMng()->Alloc(size, 16, 1)) : nullptr;
    if (!block) {
        reader.Close();
        return;
    }
    reader.Read(block, size);
    reader.Wait();
    reader.Close();
    uint32_t decoded = 0;
    bool ok = DecodeToVolatileMem(block, size, &decoded);
    // Freed before the result is tested, so a failed decode does not leak the packed copy.
    GetHeapMng()->Free(block);
    if (!ok) return;
    p->Attach(vm.area, decoded, true, vm.path);
    vm.reloaded = 1;
}

void UnlockVolatileMem()
{
    VolatileMemState &vm = GetVolatileMemState();
    if (vm.locked) volmem::Unlock(0);
    vm.locked = 0;
}
