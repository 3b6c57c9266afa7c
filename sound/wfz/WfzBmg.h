// The buffer manager: reference-counted byte rings by handle. One writer and
// one reader may work on a ring at once (a stream sound's data, a decoder's
// input); positions move under the library lock, copies run outside it.
#pragma once

#include <cstdint>

// Called after the last release with the memory as supplied, or null when the
// manager had allocated it (and has freed it).
using WfzBmgCallback = void (*)(void* rawBase, uint32_t rawSize);

int wfzBmgInit(const char* text);
void wfzBmgTerm();

// Wraps `memory`, or allocates `size` bytes when it is null; handle or -1.
int32_t wfzBmgAlloc(void* memory, uint32_t size, WfzBmgCallback callback);
int wfzBmgLock(int32_t id);  // 1, or 0 for a bad handle
void wfzBmgFree(int32_t id);
// Aligns the usable area to n bytes (base up, size down); before data flows.
void wfzBmgAlignBuf(int32_t id, uint32_t n);

uint8_t* wfzBmgGetBuf(int32_t id);
uint32_t wfzBmgGetSize(int32_t id);
uint32_t wfzBmgGetRefCount(int32_t id);
uint8_t* wfzBmgGetHead(int32_t id);  // where the writer writes next
uint8_t* wfzBmgGetTail(int32_t id);  // where the reader reads next
uint32_t wfzBmgGetFree(int32_t id);
uint32_t wfzBmgGetLinearFree(int32_t id);  // free bytes up to the ring's end
uint32_t wfzBmgGetLeft(int32_t id);
uint32_t wfzBmgGetLinearLeft(int32_t id);  // readable bytes up to the ring's end
// Advance the head or tail by up to n bytes of linear space; bytes taken.
int32_t wfzBmgIncBuf(int32_t id, int32_t n);
int32_t wfzBmgDecBuf(int32_t id, int32_t n);
// Copy in or out across the wrap; bytes copied.
int32_t wfzBmgWrite(int32_t id, const void* source, int32_t n);
int32_t wfzBmgRead(int32_t id, void* destination, int32_t n);
void wfzBmgWriteTerm(int32_t id);
int wfzBmgIsFinished(int32_t id);  // end marked and nothing left
int wfzBmgIsEnded(int32_t id);     // end marked, bytes may be left

// Buffers in use (oldest first) and free; up to max ids copied when ids is set.
int32_t wfzBmgCountUsed(int32_t* ids, int32_t max);
int32_t wfzBmgCountFree(int32_t* ids, int32_t max);
