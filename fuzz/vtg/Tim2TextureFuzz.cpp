// TIM2 texture and colour-table set-up over arbitrary bytes, converting the
// data in place twice as a second set-up of the same file would.
#include <cstdint>
#include <cstring>

#include "vtg/VtgTexCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    auto* copy = new uint8_t[size + 1];
    std::memcpy(copy, data, size);
    auto* texture = new VtgTexture;
    auto* clut = new VtgClut;
    for (int round = 0; round < 2; ++round)
        for (int32_t index = 0; index < 2; ++index) {
            VtgTexture__Init(texture);
            VtgTexture__InitFromTim2Simple(texture, copy, index, 0, static_cast<uint32_t>(size));
            VtgClut__Init(clut);
            VtgClut__InitFromTim2(clut, copy, index, static_cast<uint32_t>(size));
        }
    delete clut;
    delete texture;
    delete[] copy;
    return 0;
}
