// Strip chunks (type 85): their variants sit in list child 0.
#include "vtg/VtgChunk.h"

uint32_t VtgStrip__GetVariantCount(const VtgChunk *strip) { return VtgChunk__GetListCount(strip, 0); }

VtgChunk *VtgStrip__GetVariant(const VtgChunk *strip, uint32_t i) { return VtgChunk__GetListItem(strip, 0, i); }
