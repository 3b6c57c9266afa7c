// The sound library's system unit: start-up and shut-down of every unit in a
// fixed order, the per-update pass, memory and print hooks, debug output, the
// configuration text, the parameter-register block and the pitch conversion.
#pragma once

#include <cstdint>

using WfzAllocHook = void* (*)(uint32_t size, int clear);
using WfzFreeHook = void (*)(void* p);
using WfzPrintHook = void (*)(const char* text);

// Debug flag word: which classes of message are printed (default all three).
inline constexpr uint32_t kWfzDebugError = 1;    // "***"
inline constexpr uint32_t kWfzDebugWarning = 2;  // "!!!"
inline constexpr uint32_t kWfzDebugInfo = 4;     // banners, slot counts

// 1 on success; 0 when already initialised or a unit fails. text may be null.
int wfzSysInit(const char* text);
void wfzSysTerm();
int wfzSysIsInitialized();
// One library update for dt seconds (0 applies pending requests only).
void wfzSysUpdate(float dt);
void wfzSysUpdateBegin();
void wfzSysUpdateEnd(float dt);
// Updates run since the last initialisation (for debug displays and tests).
uint32_t wfzSysGetUpdateCount();

// Hooks survive termination; each setter returns the previous hook. A null
// hook puts the default back (C library allocator, standard output).
WfzAllocHook wfzSysSetAllocHook(WfzAllocHook hook);
WfzFreeHook wfzSysSetFreeHook(WfzFreeHook hook);
WfzPrintHook wfzSysSetPrintHook(WfzPrintHook hook);
uint32_t wfzSysSetDebugFlags(uint32_t flags);  // returns the previous word
uint32_t wfzSysGetDebugFlags();

// 0 or 1 (1: a stop never finishes a sound at once); previous value, or -1
// without change for any other value.
int wfzSysSetStopMode(int mode);
int wfzSysGetStopMode();
int32_t wfzSysGetMainThread();
// 0 stereo, 1 mono; previous mode, or -1 (with an error) for another value.
int wfzSysSetOutputMode(int mode);
int wfzSysGetOutputMode();

// Through the allocation hook; size is added to the allocated bytes.
void* wfzSysAlloc(uint32_t size, int clear);
void wfzSysFree(void* p);
uint32_t wfzSysGetAllocatedBytes();

// Formats into 1024 bytes (longer text is cut) for the print hook.
void wfzSysPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "%s %s(%d) : " prefix, unit source name and line, then the message.
void wfzSysPrintError(const char* prefix, const char* unit, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The decimal value of `key` in the configuration text, or `def`; also
// stored through out when it is not null.
int32_t wfzSysGetConfigInt(const char* text, const char* key, int32_t* out, int32_t def);

// Every key of the configuration text with its default; each unit reads its
// own keys when it is initialised.
struct WfzConfigKey {
  const char* key;
  int32_t def;
};
inline constexpr WfzConfigKey kWfzConfigKeys[] = {
    {"wfz-bmg-nslot", 32},        {"wfz-res-nslot", 64},         {"wfz-snd-nslot", 32},
    {"wfz-seq-nslot", 32},        {"wfz-seq-nunit", 32},         {"wfz-port-nslot", 32},
    {"wfz-port-nunit", 64},       {"wfz-port-nfade", 64},        {"wfz-psp-at3-nslot", 4},
    {"wfz-psp-sas-uset", 1},      {"wfz-psp-sas-nslot", 32},     {"wfz-psp-sas-pri", 16},
    {"wfz-psp-sas-stack", 8192},  {"wfz-psp-at3-use", 1},        {"wfz-psp-at3-pri", 16},
    {"wfz-psp-at3-stack", 49152}, {"wfz-psp-sse-use", 0},        {"wfz-psp-pcm-pri", 16},
    {"wfz-psp-pcm-ch0", 0},       {"wfz-psp-pcm-ch1", 1},        {"wfz-psp-pcm-dual", 1},
    {"wfz-psp-pcm-delay", 1000},  {"wfz-psp-pcm-stack", 16384},  {"wfz-psp-di-sema", 1},
    {"wfz-psp-freq-pri", 16},     {"wfz-psp-freq-stack", 16384},
};
// A key's value in the text, or its default from the table (0 for a key not
// in the table).
int32_t wfzSysGetConfigKey(const char* text, const char* key);

// 1/128 semitone (clamped to +-48 semitones) to a 4.12 ratio.
int32_t wfzSysPitchToRatio(int32_t pitch);

// Parameter registers 2..11 of sounds and notes; bit r of a mask is register r.
// "Valid" registers have been set at least once; others read as defaults.
enum WfzReg : int {
  kWfzRegLeft = 2,       // 4.12
  kWfzRegRight = 3,      // 4.12
  kWfzRegLevel = 4,      // 4.12
  kWfzRegPan = 5,        // 8192 units a turn
  kWfzRegDry = 6,        // 4.12
  kWfzRegWet = 7,        // 4.12
  kWfzRegBend = 8,       // 4.12 of the bend range
  kWfzRegPitch = 9,      // 4.12 ratio
  kWfzRegSpeed = 10,     // 4.12 ratio
  kWfzRegTranspose = 11  // 1/128 semitone
};
inline constexpr int kWfzRegFirst = 2;
inline constexpr int kWfzRegCount = 10;

struct WfzRegBlock {
  uint16_t changed;
  uint16_t valid;
  int16_t reg[kWfzRegCount];  // reg[r - 2]
};
static_assert(sizeof(WfzRegBlock) == 24);

int wfzRegDefault(int r);
int wfzRegGet(const WfzRegBlock* block, int r);  // the default while not valid
// These take the library lock: the back end's threads read the blocks.
void wfzRegSet(WfzRegBlock* block, int r, int value);
void wfzRegSetBit(WfzRegBlock* block, int r);
void wfzRegCopyChanged(WfzRegBlock* dst, const WfzRegBlock* src);
void wfzRegMerge(WfzRegBlock* dst, const WfzRegBlock* src);
// As Merge, but a register valid on both sides combines: pan adds around the
// turn, transpose adds, the others multiply as 4.12 (saturating at 16 bits).
void wfzRegMergeRelative(WfzRegBlock* dst, const WfzRegBlock* src);
