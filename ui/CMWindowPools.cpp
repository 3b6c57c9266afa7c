/*
 * Lends raw storage from the manager pool that the caller names by member pointer, so a block must
 * be freed through the pool it came from.
 */
#include "ui/CMWindowPools.h"

#include <cstdint>
#include <cstdio>

#include "core/CMMemPool.h"
#include "ui/CMWindowMng.h"

void* CMWindowPoolAlloc(CMWindowPoolOf pool, size_t size, const char* who) {
  CMWindowMng* mng = GetWindowMng();
  void* p = mng ? (mng->*pool)()->Alloc(static_cast<uint32_t>(size)) : nullptr;
  if (!p) std::printf("%s: no room in the window manager's pool (%zu bytes)\n", who, size);
  return p;
}

void CMWindowPoolFree(CMWindowPoolOf pool, void* p) {
  if (CMWindowMng* mng = GetWindowMng(); mng && p) (mng->*pool)()->Free(p);
}
