// Platform modules (codecs, network libraries). The host needs none, so every
// call succeeds at once with an id; a test hook makes calls fail so the
// callers' retry paths run.
#pragma once

#include <cstdint>

namespace modules {

enum class Op : uint8_t { kLoad, kStart, kStop, kUnload, kCount };

int LoadModule(const char* path);  // id > 0, or < 0
int StartModule(int id);           // 0, or < 0
int StopModule(int id);
int UnloadModule(int id);

// The next `times` calls of op fail with a negative result.
void FailNext(Op op, int times);
uint32_t CallCount(Op op);  // calls made, failed ones included
int LoadedCount();          // modules loaded and not yet unloaded
void Reset();

}  // namespace modules
