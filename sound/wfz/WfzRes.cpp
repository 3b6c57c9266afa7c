// The resource unit: bank images in slots, their bodies, look-ups by index and
// by name, and the use counts that keep a resource open under its voices.
#include "sound/wfz/WfzRes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPool.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzSlotTable.h"
#include "sound/wfz/WfzSnd.h"

namespace {

constexpr char kWfzUnit[] = "WfzRes.cpp";
constexpr int32_t kBanks = 4;

// One open bank. wfzResOpen fills the slot, closing turns new users away, and the slot goes back
// to the pool once use has dropped to 0. The chunk pointers point into the caller's image, which
// must therefore outlive the slot. The link stays the first member, because wfzResOpen casts the
// pool's link to the whole record.
struct ResSlot {
  WfzLink link;
  std::atomic<int32_t> closing;
  const uint8_t* image;  // owned by the caller
  uint32_t size;
  // Chunk data (after tag and size), null when the bank has no such chunk.
  const uint8_t* rgnd;
  const uint8_t* wave;
  const uint8_t* seqd;
  const uint8_t* name;
  WfzResBody body;
  // The slot's own copy of the path; a file body's address points here.
  char path[kWfzBodyPathMax];
  std::atomic<int32_t> use;  // sounds, port notes and sequence tracks
  // Resource ids, each starting as the slot's own id.
  int32_t bank[kBanks];
};

WfzPool g_pool;
ResSlot* g_slots;

// A null op makes the look-up silent, as the use counting wants it.
ResSlot* Get(int32_t res, const char* op) {
  auto* s = wfzPoolRecord<ResSlot>(&g_pool, res);
  if (!s && op) WFZ_WARNING("wfzRes%s unknown ID (%d)\n", op, res);
  return s;
}

const uint8_t* ChunkData(const uint8_t* img, uint32_t size, const char* tag) {
  uint32_t ofs, len;
  return wfzResFindChunk(img, size, tag, &ofs, &len) ? img + ofs : nullptr;
}

// The chunk data holds the record count at +4 and the records from +8. Negative n is refused
// before the unsigned comparison.
const uint8_t* WaveRecord(const ResSlot* s, int32_t n) {
  if (!s->wave || n < 0 || static_cast<uint32_t>(n) >= wfzLe32(s->wave + 4)) return nullptr;
  return s->wave + 8 + static_cast<size_t>(n) * kWfzWaveRecordSize;
}

// Compares with the space left rather than adding, so a huge length cannot wrap: start 100, length
// 50, size 120 fails because 50 > 20.
bool Inside(uint64_t start, uint64_t len, uint32_t size) { return start <= size && len <= size - start; }

// A body whose size is known must hold every range the wave plays from.
bool WaveFitsBody(const WfzWave& w, const WfzResBody& b) {
  // File bodies and bodies of unknown size cannot be checked here and pass.
  if (b.kind != 1 || b.size == kWfzSizeUnknown) return true;
  if (w.dataStart > w.dataEnd || w.dataEnd > b.size) return false;
  for (int ch = 0; ch < std::min<int>(w.channels, 2); ++ch)
    if (!Inside(w.channelOfs[ch], w.channelSize, b.size)) return false;
  return true;
}

// Entry n is a pair of words, count and image offset, at 8 + 8n, so entry 3 is at 32. A count
// below 1 or an offset of 0 marks an empty set; count is written on success only.
const uint8_t* RegionSet(const ResSlot* s, int32_t n, int32_t* count) {
  if (!s->rgnd || n < 0 || static_cast<uint32_t>(n) >= wfzLe32(s->rgnd + 4)) return nullptr;
  const uint8_t* e = s->rgnd + 8 + static_cast<size_t>(n) * 8;
  const auto c = static_cast<int32_t>(wfzLe32(e));
  const uint32_t ofs = wfzLe32(e + 4);
  if (c < 1 || ofs < 1) return nullptr;
  if (count) *count = c;
  return s->image + ofs;
}

// Two levels: entry n gives the image offset of a group, which has its own count at +4 and
// sequence offsets from +8. An offset of 0 means nothing is there, at either level.
const uint8_t* Sequence(const ResSlot* s, int32_t n, int32_t m) {
  if (!s->seqd || n < 0 || static_cast<uint32_t>(n) >= wfzLe32(s->seqd + 4)) return nullptr;
  const uint32_t g = wfzLe32(s->seqd + 8 + static_cast<size_t>(n) * 4);
  if (g == 0 || m < 0 || static_cast<uint32_t>(m) >= wfzLe32(s->image + g + 4)) return nullptr;
  const uint32_t q = wfzLe32(s->image + g + 8 + static_cast<size_t>(m) * 4);
  return q ? s->image + q : nullptr;
}

// Offset 0 means unnamed and gives an empty string, so a caller can compare the result without a
// null test.
const char* NameAt(const ResSlot* s, uint32_t ofs) { return ofs ? reinterpret_cast<const char*>(s->image + ofs) : ""; }

void Release(ResSlot* s) {
  wfzPspLock();
  wfzPoolRelease(&g_pool, &s->link);
  wfzPspUnlock();
}

// Waits for the use count to reach 0. The main thread runs the updates that
// finish the stopped sounds itself; any other thread only waits for them.
void WaitUnused(const ResSlot* s) {
  // If the main thread merely slept here, the updates it runs would stop and the count might never
  // fall.
  const bool main = wfzPspGetThreadId() == wfzSysGetMainThread();
  // The acquire pairs with the release in wfzResReleaseUse: what a user did before letting go is
  // finished before the slot is reused.
  while (s->use.load(std::memory_order_acquire) > 0) {
    if (main) wfzSysUpdate(0.0f);
    if (s->use.load(std::memory_order_acquire) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int wfzResInit(const char* text) {
  return wfzSlotTableMake(&g_pool, g_slots, std::max(wfzSysReadSlotKey(text, "wfz-res-nslot"), 0)) ? 1 : 0;
}

void wfzResTerm() { wfzSlotTableFree(&g_pool, g_slots); }

// Takes a slot, fills it outside the lock and then moves it to the used ones, so it is complete by
// then. Returns the id, or -1 for a bad image or when no slot is left. The image is not copied.
int32_t wfzResOpen(const void* image, uint32_t size) {
  if (!wfzResCheckImage(image, size, nullptr)) {
    WFZ_ERROR("invalid resource data (%X)\n", wfzSysAddr32(image));
    return -1;
  }
  wfzPspLock();
  auto* s = reinterpret_cast<ResSlot*>(wfzPoolTake(&g_pool));
  wfzPspUnlock();
  if (!s) {
    WFZ_WARNING("empty resource slot\n");
    return -1;
  }
  const auto* img = static_cast<const uint8_t*>(image);
  const int32_t id = s->link.index;
  s->closing.store(0, std::memory_order_relaxed);
  s->image = img;
  s->size = size;
  s->rgnd = ChunkData(img, size, "RGND");
  s->wave = ChunkData(img, size, "WAVE");
  s->seqd = ChunkData(img, size, "SEQD");
  s->name = ChunkData(img, size, "NAME");
  // Kind 0 is no body yet; wfzResFindWave finds nothing until one is attached.
  s->body = WfzResBody{0, 0, nullptr, kWfzSizeUnknown};
  s->path[0] = '\0';
  s->use.store(0, std::memory_order_relaxed);
  std::fill(std::begin(s->bank), std::end(s->bank), id);
  wfzPspLock();
  wfzPoolUse(&g_pool, &s->link);
  wfzPspUnlock();
  const uint32_t body = wfzLe32(img + 12);
  // The word at 12 holds the body size and the inline flag, the word at 8 the header size, where
  // an inline body begins. With a header size of 0x800 the body is at image + 0x800.
  if (body & kWfzBodyInline) wfzResAttachBody(id, img + wfzLe32(img + 8), body & ~kWfzBodyInline);
  return id;
}

// Replaces an earlier body. The memory is not copied and must stay until the resource is closed.
int wfzResAttachBody(int32_t res, const void* address, uint32_t size) {
  ResSlot* s = Get(res, "(AttachBody)");
  if (!s) return 0;
  // The console wrote the data cache back here for the synthesiser's DMA; the
  // host synthesiser reads memory directly.
  s->body = WfzResBody{1, 0, address, size};
  return 1;
}

// Notes the place without opening the file, so a missing file is not noticed here. The path is
// copied and the caller's string may go. A path that is too long leaves the former body in place.
int wfzResAttachBodyFile(int32_t res, const char* path, uint32_t offset) {
  ResSlot* s = Get(res, "(AttachBodyFile)");
  if (!s || !path) return 0;
  const size_t len = std::strlen(path);
  if (len >= kWfzBodyPathMax) {
    WFZ_ERROR("too long body path (%d)\n", static_cast<int>(len));
    return 0;
  }
  std::memcpy(s->path, path, len + 1);
  s->body = WfzResBody{2, offset, s->path, kWfzSizeUnknown};
  return 1;
}

// The order matters: closing is set first so that wfzResAddUse refuses newcomers, then the sounds
// are stopped, and the slot is released after the last user has gone. The call blocks until then;
// off the main thread it depends on updates being run elsewhere.
void wfzResClose(int32_t res) {
  ResSlot* s = Get(res, "(Close)");
  if (!s) return;
  s->closing.store(1, std::memory_order_release);
  wfzSndStopResource(res, /*release=*/0);
  WaitUnused(s);
  Release(s);
}

void wfzResCloseAll() {
  while (WfzLink* r = wfzPoolOldest(&g_pool)) wfzResClose(r->index);
}

namespace {

// A resource's bank k; null, said, for a bad resource or index.
int32_t* BankOf(int32_t res, int32_t k) {
  ResSlot* s = Get(res, "(SetBank)");
  if (!s) return nullptr;
  if (k < 0 || k >= kBanks) {
    WFZ_ERROR("out of bank index (%d)\n", k);
    return nullptr;
  }
  return &s->bank[k];
}

}  // namespace

// The other id is stored unchecked, so it may name a resource that is not open.
void wfzResSetBank(int32_t res, int32_t k, int32_t other) {
  if (int32_t* bank = BankOf(res, k)) *bank = other;
}

int32_t wfzResGetBank(int32_t res, int32_t k) {
  const int32_t* bank = BankOf(res, k);
  return bank ? *bank : -1;
}

// Points at the live table in the slot: later wfzResSetBank calls show through it, and it must not
// be kept past the close.
const int32_t* wfzResGetBankPtr(int32_t res) {
  ResSlot* s = Get(res, "(GetBankPtr)");
  return s ? s->bank : nullptr;
}

const uint8_t* wfzResFindWave(int32_t res, int32_t n, const WfzResBody** body) {
  ResSlot* s = Get(res, "(FindWave)");
  if (!s) return nullptr;
  const uint8_t* rec = WaveRecord(s, n);
  // A wave is withheld without a body or when its ranges pass the end of a memory body, so a
  // caller that gets a record also has data for it.
  if (!rec || s->body.kind == 0 || !WaveFitsBody(wfzReadWave(rec), s->body)) return nullptr;
  if (body) *body = &s->body;
  return rec;
}

const uint8_t* wfzResFindRgn(int32_t res, int32_t n, int32_t* count) {
  ResSlot* s = Get(res, "(FindRgn)");
  return s ? RegionSet(s, n, count) : nullptr;
}

const uint8_t* wfzResFindSeq(int32_t res, int32_t n, int32_t m) {
  ResSlot* s = Get(res, "(FindSeq)");
  return s ? Sequence(s, n, m) : nullptr;
}

// Checks where the data starts, not how long it is; offset 0 counts as none.
const uint8_t* wfzResOfsToData(int32_t res, uint32_t ofs) {
  ResSlot* s = Get(res, "(OfsToData)");
  if (!s || !s->image || ofs == 0 || ofs >= s->size) return nullptr;
  return s->image + ofs;
}

// Each success needs one wfzResReleaseUse, or the close waits forever. On 0 the caller holds
// nothing and must not release.
int wfzResAddUse(int32_t res) {
  ResSlot* s = Get(res, nullptr);
  if (!s) return 0;
  wfzPspLock();
  const bool ok = (s->link.flags & kWfzInUse) && !s->closing.load(std::memory_order_relaxed);
  if (ok) s->use.fetch_add(1, std::memory_order_relaxed);
  wfzPspUnlock();
  return ok;
}

void wfzResReleaseUse(int32_t res) {
  ResSlot* s = Get(res, nullptr);
  if (!s) return;
  wfzPspLock();
  // A surplus release is ignored, so the count does not go below 0. Test and decrement are two
  // steps, hence the lock.
  if (s->use.load(std::memory_order_relaxed) > 0) s->use.fetch_sub(1, std::memory_order_release);
  wfzPspUnlock();
}

// Returns 1 while the resource is still in use; an unknown id gives 0, the same as an unused one.
int wfzResSyncUse(int32_t res, int wait) {
  ResSlot* s = Get(res, "(SyncUse)");
  if (!s) return 0;
  if (wait) WaitUnused(s);
  return s->use.load(std::memory_order_acquire) > 0;
}

int32_t wfzResRegCount(int32_t res) {
  ResSlot* s = Get(res, "(RegCount)");
  return s ? s->use.load(std::memory_order_acquire) : 0;
}

int wfzResIsClosing(int32_t res) {
  ResSlot* s = Get(res, "(IsClosing)");
  return s ? s->closing.load(std::memory_order_acquire) : 0;
}

// Null means no such item, an empty string a wave or sequence without a name. For a region, i2 is
// a key, and the first named region whose inclusive key range holds it gives the name.
const char* wfzResPlayToName(int32_t res, int32_t kind, int32_t i1, int32_t i2) {
  ResSlot* s = Get(res, "(PlayToName)");
  if (!s || !s->image) return nullptr;
  switch (kind) {
    case kWfzPlayWave: {
      const uint8_t* w = WaveRecord(s, i1);
      return w ? NameAt(s, wfzLe32(w + 4)) : nullptr;
    }
    case kWfzPlaySequence: {
      const uint8_t* q = Sequence(s, i1, i2);
      return q ? NameAt(s, wfzLe32(q + 4)) : nullptr;
    }
    case kWfzPlayRegion: {
      int32_t count = 0;
      const uint8_t* r = RegionSet(s, i1, &count);
      for (int32_t j = 0; r && j < count; ++j) {
        const WfzRegion g = wfzReadRegion(r);
        if (g.lowKey <= i2 && i2 <= g.highKey && g.nameOfs) return NameAt(s, g.nameOfs);
        // Regions vary in size, so each one tells where the next begins.
        r += g.size;
      }
      return nullptr;
    }
    default:
      WFZ_ERROR("unknown request type (%d)\n", kind);
      return nullptr;
  }
}

// A binary search, so the name entries must be in strcmp order. The outputs are reset first and
// stay at -1, 0 and 0 on failure.
int wfzResNameToPlay(int32_t res, const char* name, int32_t* kind, int32_t* i1, int32_t* i2) {
  if (kind) *kind = -1;
  if (i1) *i1 = 0;
  if (i2) *i2 = 0;
  ResSlot* s = Get(res, "(NameToPlay)");
  if (!s || !name || !*name || !s->name) return 0;
  // Signed and 64 bits wide, so an empty table gives hi = -1 and the loop is skipped.
  int64_t lo = 0, hi = static_cast<int64_t>(wfzLe32(s->name + 4)) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const uint8_t* e = s->name + 8 + mid * kWfzNameEntrySize;
    const int c = std::strcmp(NameAt(s, wfzLe32(e + 4)), name);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      // The key packs the kind in the top 4 bits, i1 in the next 12 and i2 in the low 16:
      // 0x20050003 is kind 2, i1 5, i2 3.
      const uint32_t key = wfzLe32(e);
      const uint32_t k = key >> 28;
      int32_t play;
      if (k == kWfzNameWave)
        play = kWfzPlayWave;
      else if (k == kWfzNameRegion)
        play = kWfzPlayRegion;
      else if (k == kWfzNameSequence)
        play = kWfzPlaySequence;
      else
        return 0;
      if (kind) *kind = play;
      if (i1) *i1 = static_cast<int32_t>((key >> 16) & 0xFFF);
      if (i2 && play != kWfzPlayWave) *i2 = static_cast<int32_t>(key & 0xFFFF);
      return 1;
    }
  }
  return 0;
}

int wfzResIsWaveLoop(int32_t res, int32_t n) {
  ResSlot* s = Get(res, "(IsWaveLoop)");
  const uint8_t* w = s ? WaveRecord(s, n) : nullptr;
  // A negative word here means the wave does not loop.
  return w && static_cast<int32_t>(wfzLe32(w + 36)) >= 0;
}

int wfzResGetWaveInfo(int32_t res, int32_t n, WfzWaveInfo* info) {
  ResSlot* s = Get(res, "(IsWaveLoop)");
  const uint8_t* rec = s ? WaveRecord(s, n) : nullptr;
  if (!rec) return 0;
  // A null info just asks whether the wave exists.
  if (info) {
    const WfzWave w = wfzReadWave(rec);
    const bool loop = w.loopStart >= 0;
    info->format = w.format;
    info->channels = w.channels;
    info->rate = static_cast<int32_t>(w.rate);
    // Positions become relative to dataStart, and a looped wave ends at its loop end. Data start
    // 0x100, loop start 0x300 and loop end 0x900 give length 0x800 and loop start 0x200.
    info->length = static_cast<int32_t>((loop ? w.loopEnd : w.dataEnd) - w.dataStart);
    info->loopStart = loop ? static_cast<int32_t>(static_cast<uint32_t>(w.loopStart) - w.dataStart) : -1;
    info->param = static_cast<int32_t>(w.param);
    info->dataSize = static_cast<int32_t>(w.dataSize);
  }
  return 1;
}

// Tests the size and magic alone, so the header bytes suffice; wfzResOpen uses wfzResCheckImage
// instead.
const void* wfzResCheckHeader(const void* image, uint32_t size) {
  if (!image || size < kWfzHeaderBytes || std::memcmp(image, kWfzBankMagic, 4) != 0) return nullptr;
  return image;
}

int32_t wfzResGetHeaderSize(const void* image, uint32_t size) {
  if (!wfzResCheckHeader(image, size)) return -1;
  return static_cast<int32_t>(wfzLe32(static_cast<const uint8_t*>(image) + 8));
}

int32_t wfzResGetBodySize(const void* image, uint32_t size) {
  if (!wfzResCheckHeader(image, size)) return -1;
  return static_cast<int32_t>(wfzLe32(static_cast<const uint8_t*>(image) + 12) & ~kWfzBodyInline);
}

const void* wfzResGetInlineBody(const void* image, uint32_t size) {
  if (!wfzResCheckHeader(image, size)) return nullptr;
  const auto* img = static_cast<const uint8_t*>(image);
  const uint32_t h = wfzLe32(img + 8);
  // Only the start of the body is tested against size; the caller must know that the rest is
  // loaded.
  if (!(wfzLe32(img + 12) & kWfzBodyInline) || h > size) return nullptr;
  return img + h;
}

int32_t wfzResCountUsed(int32_t* ids, int32_t max) { return wfzPoolCountUsed(&g_pool, ids, max); }
int32_t wfzResCountFree(int32_t* ids, int32_t max) { return wfzPoolCountFree(&g_pool, ids, max); }
