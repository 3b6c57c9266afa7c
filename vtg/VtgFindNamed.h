// The files' name lookups: the first of count entries whose name is name.
#pragma once

#include <cstdint>
#include <cstring>

// nameOf(i) is entry i's name or null; -1 when name is null or none matches.
template <class NameOf>
int VtgFindNamed(uint32_t count, const char *name, NameOf nameOf)
{
    for (uint32_t i = 0; name && i < count; i++) {
        const char *s = nameOf(i);
        if (s && std::strcmp(s, name) == 0) return int(i);
    }
    return -1;
}
