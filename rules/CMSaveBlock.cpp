// The save block's storage, fields, map points and event flags, and the
// program-wide words beside it.
#include "rules/CMSaveBlock.h"

#include <cstring>

#include "core/CMBitStream.h"
#include "core/DateStamp.h"
#include "iface/CMEventFlags.h"
#include "rules/CMSaveBlock_local.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"

using namespace saveblock;

// Holds one heap buffer with a play-through's saved bytes and a few words beside it, and reads and
// writes the buffer by byte offset, low byte first. CreateSaveBlock has to run before the field,
// map point and flag setters have any effect, since without a buffer they do nothing. Map points
// and event flags live inside the same buffer, so the raw copies in StoreSaveBlock and
// LoadSaveBlock carry them. Loading fills only the buffer and raises flags;
// RestoreStatusFromSaveBlock later moves the status out of it.
SaveBlockWords& Words() {
  static SaveBlockWords words;
  return words;
}

uint32_t BlockGet32(const uint8_t* b, uint32_t at) {
  // Each byte is widened before its shift, because a byte of 128 or more shifted by 24 as a signed
  // int would run into the sign bit. Going byte by byte also frees callers from alignment.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t BlockGet16(const uint8_t* b, uint32_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
float BlockGetFloat(const uint8_t* b, uint32_t at) {
  const uint32_t bits = BlockGet32(b, at);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
void BlockSet32(uint8_t* b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void BlockSet16(uint8_t* b, uint32_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void BlockSetFloat(uint8_t* b, uint32_t at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  BlockSet32(b, at, bits);
}

void CreateSaveBlock() {
  SaveBlockWords& w = Words();
  w.suspendAllowed = true;
  w.flags = kBlockBonusPending;
  w.sinceLoad = 0;
  // A new buffer starts zeroed by the trailing parentheses. One that already exists is kept, and
  // then only the fields written below are reset.
  if (!w.block) w.block = new uint8_t[kSaveBlockSize]();
  BlockSet32(w.block, kDefeats, 0);
  BlockSet32(w.block, kPlayTime, 0);
  BlockSet32(w.block, kNotice, 0);
  SetDefeatCounter(0);
  SetTechniqueNotice(0);
  ResetDateStamp();
  SetDateStampNow();
  const uint16_t* name = nullptr;
  if (CMTextResource* text = GetTextResource()) name = text->GetMessage()->GetMessage20(0);
  CopyNameField(w.block + kName, name);
  w.block[kLevel] = 1;
  w.mode = 0;
  UnlockMapPointsForArea(-1);
}

void FreeSaveBlock() {
  delete[] Words().block;
  Words().block = nullptr;
}

uint8_t* GetSaveBlock() { return Words().block; }
int32_t GetSaveBlockLevel() { return Words().block ? Words().block[kLevel] : 0; }
uint32_t GetSaveBlockFlags() { return Words().flags; }
void SetSaveBlockFlags(uint32_t flags) { Words().flags = flags; }

bool SetPlayerName(const uint16_t* name) {
  if (!name || name[0] == 0 || !Words().block) return false;
  CopyNameField(Words().block + kName, name);
  return true;
}

void TickPlayTime() {
  SaveBlockWords& w = Words();
  if (!w.block) return;
  // Both counters stop at kMaxPlayTime instead of wrapping, each on its own, so the total can
  // stand still while the count since load goes on.
  if (w.sinceLoad <= kMaxPlayTime - 1) ++w.sinceLoad;
  const uint32_t total = BlockGet32(w.block, kPlayTime);
  if (total <= kMaxPlayTime - 1) BlockSet32(w.block, kPlayTime, total + 1);
}

uint32_t GetPlayTime(int32_t which) {
  const SaveBlockWords& w = Words();
  if (!w.block) return 0;
  return which == 0 ? w.sinceLoad : BlockGet32(w.block, kPlayTime);
}

bool StorePageRecord(const uint8_t* a, const uint8_t* b) {
  uint8_t* block = Words().block;
  if (!block) return false;
  if (a) std::memcpy(block + kPageA, a, kPageRecordA);
  if (b) std::memcpy(block + kPageB, b, kPageRecordB);
  return true;
}

bool LoadPageRecord(uint8_t* a, uint8_t* b) {
  const uint8_t* block = Words().block;
  if (!block) return false;
  if (a) std::memcpy(a, block + kPageA, kPageRecordA);
  if (b) std::memcpy(b, block + kPageB, kPageRecordB);
  return true;
}

// ---- map points ----

namespace {

// SetMapPointState stores 0 in these bytes whatever value it is given.
bool AlwaysZero(int32_t byte) {
  return byte == 13 || byte == 15 || byte == 16 || byte == 18 || byte == 19 || byte == 21 || byte == 28;
}

uint8_t* Point(int32_t byte) {
  uint8_t* block = Words().block;
  if (!block || byte < 0 || byte > 31) return nullptr;
  return block + kMapPoints + byte;
}

// Bit 7 means known and the low seven bits hold the value plus 1. A byte of 0x05 becomes 0x85 and
// still reads as value 4, while 0 becomes 0x81, which is known with value 0.
void Reveal(int32_t byte) {
  const int32_t v = GetMapPointState(byte);
  if (v & 0x80) return;
  SetMapPointState(byte, (v & 0x7F) ? (v | 0x80) : 0x81);
}

// Ties an area to the map point byte it reveals, counted from 0. A mark of 1 to 24 also sets one
// bit in bytes 29 to 31; 0 sets none.
struct AreaPoint {
  int8_t area, byte, mark;
};
constexpr AreaPoint kAreaPoints[] = {{4, 17, 9}, {5, 19, 11},  {7, 20, 12},  {9, 14, 0},  {11, 7, 17},
                                     {14, 3, 6}, {20, 21, 13}, {70, 21, 13}, {22, 9, 19}, {32, 18, 8},
                                     {40, 5, 0}, {43, 4, 15},  {44, 4, 15},  {51, 8, 18}};

}  // namespace

void SetMapPointState(int32_t byte, int32_t v) {
  if (uint8_t* p = Point(byte)) *p = AlwaysZero(byte) ? 0 : static_cast<uint8_t>(v);
}

int32_t GetMapPointState(int32_t byte) {
  const uint8_t* p = Point(byte);
  return p ? *p : 0;
}

void SetMapPointKnown(int32_t n) {
  const int32_t v = GetMapPointState(n - 1);
  SetMapPointState(n - 1, (v & 0x7F) ? (v | 0x80) : 0x81);
}

bool IsMapPointKnown(int32_t n) { return GetMapPointState(n - 1) & 0x80; }

void SetMapPointValue(int32_t n, int32_t v) {
  // The known bit survives a change of value. Storing -1 clears the low bits, and so does 127,
  // since 127 + 1 masks to 0; both read back as -1.
  SetMapPointState(n - 1, (GetMapPointState(n - 1) & 0x80) | ((v + 1) & 0x7F));
}

int32_t GetMapPointValue(int32_t n) { return (GetMapPointState(n - 1) & 0x7F) - 1; }

void UnlockMapPointsForArea(int32_t area) {
  if (!Words().block) return;
  if (area == -1) {
    static constexpr int8_t kKnown[] = {0, 1, 2, 12, 13, 23, 24, 25, 26, 28};
    for (int32_t b = 0; b < 32; ++b) SetMapPointState(b, 0);
    for (int8_t b : kKnown) SetMapPointState(b, 129);
    return;
  }
  for (const AreaPoint& p : kAreaPoints) {
    if (p.area != area) continue;
    Reveal(p.byte);
    if (p.byte == 5) Reveal(16);
    if (p.byte == 14) Reveal(15);
    if (p.mark >= 1 && p.mark <= 24) {
      // Eight marks share a byte: mark 17 gives 29 + 16 / 8 = 31 and bit 0, mark 6 gives byte 29
      // and bit 5.
      const int32_t byte = 29 + (p.mark - 1) / 8;
      SetMapPointState(byte, GetMapPointState(byte) | 1 << ((p.mark - 1) % 8));
    }
  }
}

// ---- event flags ----

namespace {

// Finds the 32-bit word that holds flag n, or null when n is outside 0 to 511 or there is no
// block. Flag 40 lies in the second word, at offset 1608, as bit 8.
uint8_t* FlagWord(int32_t n) {
  uint8_t* block = Words().block;
  if (!block || n < 0 || n >= kEventFlagCount) return nullptr;
  return block + kEventFlags + 4 * (n / 32);
}

}  // namespace

void SetEventFlag(int32_t n) {
  if (uint8_t* w = FlagWord(n)) BlockSet32(w, 0, BlockGet32(w, 0) | 1u << (n % 32));
}

void ClearEventFlag(int32_t n) {
  if (uint8_t* w = FlagWord(n)) BlockSet32(w, 0, BlockGet32(w, 0) & ~(1u << (n % 32)));
}

bool TestEventFlag(int32_t n) {
  const uint8_t* w = FlagWord(n);
  return w && (BlockGet32(w, 0) >> (n % 32) & 1);
}

void ClearAllEventFlags() {
  // Clears through to the block's end, so the four bytes after the flags are zeroed too.
  if (uint8_t* block = Words().block) std::memset(block + kEventFlags, 0, kSaveBlockSize - kEventFlags);
}

CMEventFlags* SaveBlockEventFlags() {
  struct Flags final : CMEventFlags {
    bool Test(int32_t n) override { return TestEventFlag(n); }
    void Set(int32_t n, bool on) override { on ? SetEventFlag(n) : ClearEventFlag(n); }
    void MarkMapPointKnown(int32_t point) override { SetMapPointKnown(point); }
    // The leading :: picks the free function; without it the member would call itself forever.
    void SetMapPointValue(int32_t point, int32_t value) override { ::SetMapPointValue(point, value); }
  };
  static Flags flags;
  return &flags;
}

// ---- streams ----

bool LoadSaveBlock(uint32_t version, CMBitReader* reader) {
  (void)version;
  SaveBlockWords& w = Words();
  // The bytes go to a local buffer first, so a short stream can't leave the block half
  // overwritten. With no block they are still consumed and the call succeeds.
  uint8_t bytes[kSaveBlockSize];
  reader->ReadBytes(bytes, kSaveBlockSize);
  if (reader->Overrun()) return false;
  if (w.block) std::memcpy(w.block, bytes, kSaveBlockSize);
  w.flags |= kBlockSnapshot | kBlockBonusPending;
  w.sinceLoad = 0;
  return true;
}

void StoreSaveBlock(CMBitWriter* writer) {
  if (GetPlayerStatus()) StoreStatusToSaveBlock();
  static const uint8_t kZero[kSaveBlockSize] = {};
  // Zeros stand in for a missing block, so the stream has the same length either way and
  // LoadSaveBlock can read it back.
  writer->WriteBytes(Words().block ? Words().block : kZero, kSaveBlockSize);
}

void SetGameMode(int32_t mode) { Words().mode = mode; }
int32_t GetGameMode() { return Words().mode; }

int8_t GetSaveWaitCounter() { return Words().saveWaitCounter; }
void SetSaveWaitCounter(int8_t frames) { Words().saveWaitCounter = frames; }

void ResetSaveBlockState() {
  // The buffer is freed first, because the assignment below overwrites its only owning pointer.
  FreeSaveBlock();
  Words() = SaveBlockWords{};
}
