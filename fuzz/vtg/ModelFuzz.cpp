// Model relocation, compile, the lookups and un-relocation over arbitrary bytes.
#include "fuzz/GuestInput.h"
#include "vtg/VtgModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(VtgModelFile) || size > (1u << 20)) return 0;
    GuestInput input(data, size);
    auto *file = input.As<VtgModelFile>();
    if (!file) return 0;
    uint32_t n = uint32_t(size);
    // Only a file this call converted is known to hold addresses.
    if (file->state == 0 && VtgModelFile__SetRelocation(file, n, 1) == 0 && file->state == 1) {
        VtgModelFile__FindNodeIndex(file, "n1");
        VtgModelFile__GetNodeName(file, 0);
        VtgModelFile__FindTextureName(file, "tex0");
        VtgModel__HasMaterial(&file->root, "mat_a");
        VtgModelFile__BindTextures(file, nullptr, 0);
        uint32_t nodes = VtgModelFile__GetNodeCount(file);
        if (nodes <= 256) {
            auto *m = new VtgMatrix[nodes + 1];
            VtgModelFile__GetRestLocalMatrices(file, m);
            VtgModelFile__CalcWorldMatrices(file, m, m);
            delete[] m;
        }
        VtgModelFile__SetRelocation(file, n, 0);
    }
    return 0;
}
