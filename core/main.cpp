// The game program's entry point.
#include <cstdio>

#include "core/CMHeapMng.h"

// Prints the version and the heap's figures, then ends with success; no game loop starts here.
int main() {
  std::printf("vosk %s\n", VOSK_VERSION);
  CMHeapMng* heap = GetHeapMng();
  std::printf("heap: total %u bytes, used %u, free %u\n", heap->GetTotalSize(), heap->GetUsedSize(),
              heap->GetFreeSize());
  return 0;
}
