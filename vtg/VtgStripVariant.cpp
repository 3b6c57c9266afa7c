// Strip variant chunks (type 79): their draw items sit in list child 0.
#include "vtg/VtgChunk.h"

VtgChunk *VtgStripVariant__BeginItems(const VtgChunk *variant) { return VtgChunk__GetListItem(variant, 0, 0); }

VtgChunk *VtgStripVariant__EndItems(const VtgChunk *variant)
{
    VtgChunk *first = VtgStripVariant__BeginItems(variant);
    return first ? first + VtgChunk__GetListCount(variant, 0) : nullptr;
}
