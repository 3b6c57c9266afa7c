// The back end's state, shared by its files only.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Threads.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzSas.h"

inline constexpr int kWfzSasWords = 12;
inline constexpr uint32_t kWfzSasRingBytes = 8192;
inline constexpr uint32_t kWfzSasBlockBytes = kWfzSasGrain * 4;

// Key commands (word 1).
enum : int32_t { kWfzSasKeyOnAdpcm = 0, kWfzSasKeyOnNoise = 1, kWfzSasKeyOff = 2, kWfzSasStop = 3 };
// Words of a voice block.
enum : int {
  kWfzSasMask = 0,
  kWfzSasKey = 1,
  kWfzSasAddr = 2,
  kWfzSasSize = 3,
  kWfzSasNoise = 4,
  kWfzSasLeft = 5,
  kWfzSasRight = 6,
  kWfzSasEffectLeft = 7,
  kWfzSasEffectRight = 8,
  kWfzSasPitch = 9,
  kWfzSasEnv1 = 10,
  kWfzSasEnv2 = 11,
};

struct WfzSasVoice {
  std::atomic<uint8_t> keyed;     // the synthesiser thread writes it, the update reads it
  int32_t pending[kWfzSasWords];  // the game thread's
  int32_t latched[kWfzSasWords];  // under the attribute semaphore
  std::atomic<int32_t> height;    // envelope height after the last block
};

struct WfzPcmThread {
  int32_t mode;  // 0 synthesiser and ATRAC3, 1 synthesiser, 2 ATRAC3
  int32_t priority;
  threads::ThreadId id;
  uint32_t frames;
  int32_t channel;
  bool paced;
  int32_t delay;
  uint32_t stack;
};

struct WfzPspState {
  WfzPspConfig config;
  std::atomic<bool> running{false};
  std::atomic<bool> sasRunning{false};
  bool sasSetUp = false;
  bool waveInit = false;
  bool ownTable = false;
  WfzSasCore* core = nullptr;
  WfzSasVoice* voices = nullptr;
  int32_t voiceCount = 0;
  // Output ring: positions belong to their sides, the count to the semaphore.
  uint8_t ring[kWfzSasRingBytes];
  uint32_t writePos = 0, readPos = 0, filled = 0;
  threads::SemaId bufSema = 0, attrSema = 0;
  // Signalled when a PCM thread takes from the ring, so a waiting
  // synthesiser refills it at once rather than after its whole sleep.
  threads::SemaId roomSema = 0;
  // Signalled when the synthesiser adds a block, for a PCM thread waiting
  // for its period.
  threads::SemaId fillSema = 0;
  threads::SemaId startSema = 0;  // PCM threads say their channel is set up
  std::atomic<uint32_t> current{1}, taken{0}, committed{0};
  // The effect as the game set it, and whether the thread must apply it;
  // under the attribute semaphore.
  WfzPspEffect effect{};
  bool effectDirty = false;
  threads::ThreadId sasThread = 0;
  WfzPcmThread pcm[2]{};
  int32_t pcmCount = 0;
};

WfzPspState& wfzPspState();
int wfzPspStartThreads();  // the PCM threads; the synthesiser's comes with its set-up
int wfzPspStartSas();
void wfzPspStopThreads();
