// Colour-table objects: set-up and the commands that load a table.
#include "vtg/VtgTexCache.h"

#include <cstring>

#include "vtg/VtgGe.h"

void VtgClut__Init(VtgClut* clut) { std::memset(static_cast<void*>(clut), 0, sizeof *clut); }

void VtgClut__Unbind(VtgClut* clut) { VtgVramRef__Unbind(&clut->ref); }

uint32_t* VtgClut__Emit(uint32_t* w, const VtgClut* clut, uint32_t index) {
    if (clut->state != 2) return w;
    *w++ = VtgGe__Cmd(0xC5, (clut->format & 0x83u) | 0xFF00u);  // mask 0xFF, shift 0, start 0
    return VtgGe__LoadClut(w, clut->loadBlocks, clut->address + index * clut->stride);
}
