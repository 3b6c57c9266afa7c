// Banks and resources: opens bank images into resource slots, attaches their
// bodies (inline, in memory or in a file), answers look-ups by index and by
// name, and counts users so a resource is never closed under a voice.
#pragma once

#include <cstdint>

#include "sound/wfz/WfzResFormat.h"

inline constexpr uint32_t kWfzSizeUnknown = 0xFFFFFFFFu;
inline constexpr uint32_t kWfzBodyPathMax = 256;  // with the terminator

struct WfzResBody {
  int32_t kind;          // 0 none, 1 in memory, 2 in a file
  uint32_t fileOffset;   // kind 2: where the body starts in the file
  const void* address;   // kind 1: the body; kind 2: the path
  uint32_t size;         // bytes known to be there, or kWfzSizeUnknown
};

// Play kinds of the name look-ups.
enum WfzPlayKind : int32_t { kWfzPlayWave = 0, kWfzPlayRegion = 1, kWfzPlaySequence = 2 };

int wfzResInit(const char* text);
void wfzResTerm();

// Opens an image of `size` bytes (the caller keeps it alive and owns it).
// An image that fails any bound check is refused: "invalid resource data".
int32_t wfzResOpen(const void* image, uint32_t size);
int wfzResAttachBody(int32_t res, const void* address, uint32_t size = kWfzSizeUnknown);
// Paths of 256 bytes or more are refused.
int wfzResAttachBodyFile(int32_t res, const char* path, uint32_t offset);
// Stops the resource's sounds and waits for its users to let go.
void wfzResClose(int32_t res);
void wfzResCloseAll();

void wfzResSetBank(int32_t res, int32_t k, int32_t other);
int32_t wfzResGetBank(int32_t res, int32_t k);
const int32_t* wfzResGetBankPtr(int32_t res);

// Record look-ups: addresses inside the image (read with wfzRead*).
const uint8_t* wfzResFindWave(int32_t res, int32_t n, const WfzResBody** body);
const uint8_t* wfzResFindRgn(int32_t res, int32_t n, int32_t* count);
const uint8_t* wfzResFindSeq(int32_t res, int32_t n, int32_t m);
const uint8_t* wfzResOfsToData(int32_t res, uint32_t ofs);

int wfzResAddUse(int32_t res);
void wfzResReleaseUse(int32_t res);
int wfzResSyncUse(int32_t res, int wait);
int32_t wfzResRegCount(int32_t res);
int wfzResIsClosing(int32_t res);

const char* wfzResPlayToName(int32_t res, int32_t kind, int32_t i1, int32_t i2);
int wfzResNameToPlay(int32_t res, const char* name, int32_t* kind, int32_t* i1, int32_t* i2);
int wfzResIsWaveLoop(int32_t res, int32_t n);

struct WfzWaveInfo {
  int32_t format, channels, rate;
  int32_t length;     // bytes to the loop end (looping) or the data end
  int32_t loopStart;  // bytes from the data start, -1 for none
  int32_t param, dataSize;
};
int wfzResGetWaveInfo(int32_t res, int32_t n, WfzWaveInfo* info);

// Header fields of an image of `size` bytes: -1 or null when it is not one.
int32_t wfzResGetHeaderSize(const void* image, uint32_t size);
int32_t wfzResGetBodySize(const void* image, uint32_t size);
const void* wfzResGetInlineBody(const void* image, uint32_t size);
const void* wfzResCheckHeader(const void* image, uint32_t size);

int32_t wfzResCountUsed(int32_t* ids, int32_t max);
int32_t wfzResCountFree(int32_t* ids, int32_t max);
