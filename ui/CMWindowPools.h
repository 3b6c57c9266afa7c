// Windows and their reps live in the window manager's pools, one each.
#pragma once

#include <cstddef>

class CMMemPool;
class CMWindowMng;

using CMWindowPoolOf = CMMemPool* (CMWindowMng::*)();

// Room from the pool; null, and a line naming who asked, when there is none.
void* CMWindowPoolAlloc(CMWindowPoolOf pool, size_t size, const char* who);
void CMWindowPoolFree(CMWindowPoolOf pool, void* p);
