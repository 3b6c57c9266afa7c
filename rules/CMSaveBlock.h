// The save block: the 1672 little-endian bytes of one play-through that no
// object holds (name, status snapshot, counters, chains, map points, event
// flags), written raw into stream B of the save image; and the program-wide
// words beside it (play mode, power lock, memory-stick presence, save result).
// Game thread only.
#pragma once

#include <cstdint>
#include <string>

class CMBitReader;
class CMBitWriter;

inline constexpr uint32_t kSaveBlockSize = 1672;

// Byte offsets of the block.
namespace saveblock {
inline constexpr uint32_t kName = 0;  // 16 UTF-16 units, the last a terminator
inline constexpr uint32_t kNameUnits = 16;
inline constexpr uint32_t kPossessions = 32;  // 508 bytes
inline constexpr uint32_t kHp = 540;          // float
inline constexpr uint32_t kMaxHp = 544;
inline constexpr uint32_t kExperience = 546;
inline constexpr uint32_t kGrowth = 548;  // 3 x u16
inline constexpr uint32_t kStats = 554;   // {base, buff} x 3
inline constexpr uint32_t kLevel = 560;
inline constexpr uint32_t kElement = 561;
inline constexpr uint32_t kProficiency = 562;  // 5 x u16
inline constexpr uint32_t kGauge = 572;
inline constexpr uint32_t kGaugeTicks = 574;
inline constexpr uint32_t kPacked = 576;    // u32, see PackStatusWord
inline constexpr uint32_t kAilments = 580;  // A, spare, B, C (u16)
inline constexpr uint32_t kStatDownStat = 588;
inline constexpr uint32_t kStatDownAmount = 589;
inline constexpr uint32_t kElementLevels = 590;  // 5 bytes
inline constexpr uint32_t kSpareByte = 595;
inline constexpr uint32_t kBuffTimers = 596;  // 3 x u32
inline constexpr uint32_t kItem17Timer = 608;
inline constexpr uint32_t kRegenTimer = 610;
inline constexpr uint32_t kGaugeRegenTimer = 612;
inline constexpr uint32_t kWeapon = 614;
inline constexpr uint32_t kAccessories = 615;
inline constexpr uint32_t kChainCursor = 617;
inline constexpr uint32_t kChainStep = 618;
inline constexpr uint32_t kChainSlots = 619;  // six {category + 1, index}
inline constexpr uint32_t kQuickCursor = 631;
inline constexpr uint32_t kQuickSlots = 632;  // six pouch entries + 1
inline constexpr uint32_t kChargeLevel = 638;
inline constexpr uint32_t kDefeats = 640;
inline constexpr uint32_t kPlayTime = 644;
inline constexpr uint32_t kNotice = 648;
inline constexpr uint32_t kSpecialProgress = 652;  // 5 x u16
inline constexpr uint32_t kSpecialCopy = 662;      // 5 x 10 steps
inline constexpr uint32_t kLearned = 712;          // 60 x 12
inline constexpr uint32_t kPageA = 1432;           // 100 bytes
inline constexpr uint32_t kPageB = 1532;           // 40 bytes
inline constexpr uint32_t kMapPoints = 1572;       // 32 bytes
inline constexpr uint32_t kEventFlags = 1604;      // 16 x u32
inline constexpr uint32_t kEventFlagsEnd = 1668;   // 4 zero bytes after them
}  // namespace saveblock

inline constexpr int32_t kEventFlagCount = 512;
inline constexpr uint32_t kMaxPlayTime = 107999999;  // 999:59:59 at 30 frames per second
inline constexpr int32_t kPageRecordA = 100;
inline constexpr int32_t kPageRecordB = 40;

// Block-flag bits.
enum : uint32_t {
  kBlockSnapshot = 1u << 0,  // holds a status snapshot not yet restored
  kBlockRestored = 1u << 1,
  kBlockBonusPending = 1u << 7,
};

// Little-endian fields of a block by offset (the block is never a host struct).
uint32_t BlockGet32(const uint8_t* block, uint32_t at);
uint16_t BlockGet16(const uint8_t* block, uint32_t at);
float BlockGetFloat(const uint8_t* block, uint32_t at);
void BlockSet32(uint8_t* block, uint32_t at, uint32_t v);
void BlockSet16(uint8_t* block, uint32_t at, uint16_t v);
void BlockSetFloat(uint8_t* block, uint32_t at, float v);

// The block's lifetime.
void CreateSaveBlock();
void FreeSaveBlock();
uint8_t* GetSaveBlock();  // null when none
int32_t GetSaveBlockLevel();
uint32_t GetSaveBlockFlags();
void SetSaveBlockFlags(uint32_t flags);

// A name of more than 15 units is cut to 15; codes 4 and 5 keep their unit.
bool SetPlayerName(const uint16_t* name);
void TickPlayTime();
uint32_t GetPlayTime(int32_t which);  // 0 since load, 1 total

bool StoreStatusToSaveBlock();
int32_t RestoreStatusFromSaveBlock(int32_t force);
void GrantPendingExtraItems();
bool StorePageRecord(const uint8_t* a, const uint8_t* b);
bool LoadPageRecord(uint8_t* a, uint8_t* b);

// Map points: raw bytes 0..31, and points 1..32 by number.
void SetMapPointState(int32_t byte, int32_t v);
int32_t GetMapPointState(int32_t byte);
void SetMapPointKnown(int32_t n);
bool IsMapPointKnown(int32_t n);
void SetMapPointValue(int32_t n, int32_t v);
int32_t GetMapPointValue(int32_t n);
void UnlockMapPointsForArea(int32_t area);

void SetEventFlag(int32_t n);
void ClearEventFlag(int32_t n);
bool TestEventFlag(int32_t n);
void ClearAllEventFlags();
// The flags as the event system tests them (iface/CMEventFlags.h).
class CMEventFlags;
CMEventFlags* SaveBlockEventFlags();

// Reads the 1672 bytes; false when the stream ended first (the block is then
// left as it was).
bool LoadSaveBlock(uint32_t version, CMBitReader* reader);
void StoreSaveBlock(CMBitWriter* writer);

void SetGameMode(int32_t mode);
int32_t GetGameMode();
void SetPowerLock(bool allowSuspend);
bool IsSuspendAllowed();
int32_t IsMemoryStickInserted(int32_t askAgain);
// Test hook: the stick taken out (false) or put back, as the slot's driver
// would tell the watch.
void SetMemoryStickInsertedForTest(bool inserted);

// Save starters and polling. PollSaveResult: 0 running, -1 saved, else the
// failure code (12 cancelled, 999 a save that never started).
inline constexpr int32_t kSaveNotStarted = 999;
bool StartSaveToSlot(int32_t op, int32_t slot, uint8_t* data, uint32_t size);
bool StartAutoSave();
int32_t SaveAfterTrade();
bool MakeBlockOnlyImage();
int32_t PollSaveResult();
int32_t GetSaveResult();
// Forgets the last outcome, so that the next poll reports the save started
// after it and not an earlier load's or save's.
void ClearSaveResult();
// The save manager's save-data status word as the last poll that ended it saw.
int32_t GetLastSaveDataStatusWord();

// The image the starters and the bonus grant use: the one set here (tools,
// tests), else the process manager's.
class CMSaveImage;
void SetActiveSaveImage(CMSaveImage* image);
CMSaveImage* GetActiveSaveImage();

// Lines of the fields the last restores clamped (also on stderr).
const std::string& SaveBlockClampLog();
void ClearSaveBlockClampLog();

// Frames since the save-data utility was stopped by the system, 0 when idle;
// the system menu and the status update wait for it before starting again.
int8_t GetSaveWaitCounter();
void SetSaveWaitCounter(int8_t frames);

// Back to the program's start: no block, words at their initial values (tests).
void ResetSaveBlockState();
