// Movie file access of the subtitled player: the device of the full path, the
// disc activated for disc files, and disc opens and reads that wait for the
// drive, go one at a time under one semaphore and retry recoverable errors.
#pragma once

#include <cstdint>

// The host file layer's calls the wrappers make; tests put their own in to
// inject the console's error codes. Results below 0 are the console's codes
// (0x8001xxxx, 0x8021xxxx) as int32.
struct CMMovieFileOps {
  int32_t (*open)(const char* path, int flags, int mode);
  int32_t (*read)(int32_t fd, void* dst, uint32_t size);
  int32_t (*driveStat)();
  int32_t (*waitDriveStat)(int32_t stat, bool callbacks);
};
// Null restores the host file layer's.
void SetMovieFileOps(const CMMovieFileOps* ops);

inline constexpr int32_t kUmdStatNoDisc = 0x01;
inline constexpr int32_t kUmdStatPresent = 0x02;
inline constexpr int32_t kUmdStatReady = 0x20;

int32_t DvdUmdRetryOpenCB(const char* path, int flags, int mode);
int32_t DvdUmdRetryRead(int32_t fd, void* dst, uint32_t size);
int32_t DvdUmdRetryReadCB(int32_t fd, void* dst, uint32_t size);

struct CMMovieFileState {
  int32_t fd = -1;
  const char* device = nullptr;  // "host0:", "disc0:" or "ms0:"
};
// 1, or -1 for an unsupported device or a disc that does not activate.
int32_t InitMovieFile(CMMovieFileState* state, const char* path);
int32_t OpenMovieFile(CMMovieFileState* state, const char* path, int flags);
int32_t ReadMovieFile(CMMovieFileState* state, void* dst, uint32_t size, bool header);
int64_t SeekMovieFile(CMMovieFileState* state, int64_t offset, int whence);
void CloseMovieFile(CMMovieFileState* state);
void ReleaseMovieFile(CMMovieFileState* state);

// Times the disc semaphore was taken (tests).
uint32_t GetMovieDiscSemaTakes();
