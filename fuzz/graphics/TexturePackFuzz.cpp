// Texture packs over arbitrary bytes: the table, every entry's bounds and the
// pictures set up into the texture registry.
#include <cstdint>
#include <cstring>

#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static VtgContext* ctx = [] {
        auto* c = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "fuzz context"));
        VtgContext__Init(c, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
        CMTextureMng::Create(c);
        Pict__SetAllocators(CMTextureMng::RecordAllocHook, CMTextureMng::RecordFreeHook);
        return c;
    }();
    (void)ctx;
    // Small packs keep the list's arrays below the size that fuzz builds take
    // from the host allocator (the registry needs guest memory).
    if (size > (32u << 10)) return 0;
    auto* copy = new uint8_t[size + 1];
    std::memcpy(copy, data, size);
    {
        CMPictureFile file;
        file.LoadPack(copy, static_cast<uint32_t>(size));
        CMPictureList::PublishTextures();
    }
    delete[] copy;
    return 0;
}
