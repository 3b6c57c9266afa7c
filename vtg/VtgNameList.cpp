// Linear search of a short array of name addresses (the header's tables).
#include "vtg/VtgModel.h"

#include <cstring>

int VtgNameList__Find(const Ptr32<const char> *list, uint32_t count, const char *name)
{
    if (!list || !name) return -1;
    for (uint32_t i = 0; i < count; i++) {
        const char *s = list[i].get();
        if (s && std::strcmp(s, name) == 0) return int(i);
    }
    return -1;
}
