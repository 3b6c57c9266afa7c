// Linear search of a short array of name addresses (the header's tables).
#include "vtg/VtgModel.h"

#include "vtg/VtgFindNamed.h"

int VtgNameList__Find(const Ptr32<const char> *list, uint32_t count, const char *name)
{
    if (!list) return -1;
    return VtgFindNamed(count, name, [list](uint32_t i) { return list[i].get(); });
}
