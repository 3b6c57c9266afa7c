// The status snapshot in the save block: store, and a restore that clamps
// every field that indexes a table or drives a loop, since the block comes
// from a file.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/CMSystemConfig.h"
#include "flow/CMProcMng.h"
#include "iface/CMSaveImage.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveBlock_local.h"
#include "rules/CMSaveLinks.h"
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"
#include "rules/ItemTables.h"
#include "rules/TechniqueTable.h"

using namespace saveblock;

namespace {

// Moves the player's status between the live objects and the save block, in both directions.
// StoreStatusToSaveBlock writes the fields at their offsets and marks a snapshot as present;
// RestoreStatusFromSaveBlock uses that mark up, so a second call doesn't put old values over newer
// play unless it is forced. On the way back, ranged values pass through Clamp, and possessions,
// quick slots and chains through their own checks, which log what they change to stderr and
// g_clampLog. Each restore call ends by handing out pending extra items, whether or not a snapshot
// was taken.
std::string g_clampLog;

// Keeps v inside lo..hi, with one log line when it was outside.
int32_t Clamp(const char* field, int32_t v, int32_t lo, int32_t hi) {
  // Callers that zero a bad value themselves pass 0 for both bounds and ignore the result, just to
  // get the log line: quick slot 9 with bounds 0, 0 logs "quick slot 9 clamped to 0".
  if (v >= lo && v <= hi) return v;
  const int32_t c = v < lo ? lo : hi;
  char line[128];
  std::snprintf(line, sizeof line, "save block: %s %d clamped to %d\n", field, v, c);
  std::fputs(line, stderr);
  g_clampLog += line;
  return c;
}

void Note(const char* what) {
  char line[128];
  std::snprintf(line, sizeof line, "save block: %s\n", what);
  std::fputs(line, stderr);
  g_clampLog += line;
}

// Gathers scattered flag bits and three small fields into one word. Flag bits 1 and 2 keep their
// places, 11 to 13 move to 3 to 5, and 30 and 31 move to 6 and 7. The confiscated id starts at bit
// 13, its count takes bits 21 to 27 and the abilities bits 28 to 31. Id 17 with count 3 adds
// 139264 + 6291456. Any change here must be mirrored in UnpackStatusWord.
uint32_t PackStatusWord(const CTCharStatus& s) {
  const uint32_t f = s.flags;
  uint32_t w = 0;
  w |= (f >> 1 & 1) << 1;
  w |= (f >> 2 & 1) << 2;
  w |= (f >> 11 & 1) << 3;
  w |= (f >> 12 & 1) << 4;
  w |= (f >> 13 & 1) << 5;
  w |= (f >> 30 & 3) << 6;
  w |= uint32_t(s.confiscatedId) << 13;
  w |= (uint32_t(static_cast<uint8_t>(s.confiscatedCount)) & 0x7F) << 21;
  w |= uint32_t(s.abilities & 15) << 28;
  return w;
}

void UnpackStatusWord(uint32_t w, CTCharStatus* s) {
  // Only the flags that PackStatusWord saves are replaced; the others in s->flags keep their live
  // values, because the word holds nothing for them.
  constexpr uint32_t kKept = 1u << 1 | 1u << 2 | 1u << 11 | 1u << 12 | 1u << 13 | 3u << 30;
  uint32_t f = s->flags & ~kKept;
  f |= (w >> 1 & 1) << 1 | (w >> 2 & 1) << 2 | (w >> 3 & 1) << 11 | (w >> 4 & 1) << 12 | (w >> 5 & 1) << 13 |
       (w >> 6 & 3) << 30;
  s->flags = f;
  s->confiscatedId = static_cast<uint8_t>(w >> 13);
  s->confiscatedCount = static_cast<int8_t>(w >> 21 & 0x7F);
  s->abilities = static_cast<uint8_t>(w >> 28);
}

// The possessions' 508 bytes brought into their ranges before they load.
void SanitizePossessions(uint8_t* p) {
  namespace po = possessions;
  // The level comes first because it selects the caps for stored money and iron below, and later
  // sets how many upgrades the restore makes. A stored 0xFFFFFFFF reads as -1 and becomes 0.
  const int32_t level = Clamp("storehouse level", static_cast<int32_t>(BlockGet32(p, po::kStoreLevel)), 0, 4);
  BlockSet32(p, po::kStoreLevel, static_cast<uint32_t>(level));
  const StoreLevelCaps& caps = GetStoreLevelCaps(level);
  auto clamp32 = [&](const char* name, uint32_t at, uint32_t hi) {
    // The comparison is unsigned, and values above 0x7FFFFFFF are lowered to that before the
    // signed cast. Otherwise 0x80000000 would turn negative and be clamped to 0 instead of to the
    // upper limit.
    const uint32_t v = BlockGet32(p, at);
    if (v > hi)
      BlockSet32(p, at, static_cast<uint32_t>(Clamp(name, v > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(v), 0, int32_t(hi))));
  };
  auto clamp16 = [&](const char* name, uint32_t at, uint32_t hi) {
    const uint16_t v = BlockGet16(p, at);
    if (v > hi) BlockSet16(p, at, static_cast<uint16_t>(Clamp(name, v, 0, int32_t(hi))));
  };
  clamp32("money", po::kMoney, kMaxMoney);
  clamp32("stored money", po::kStoredMoney, static_cast<uint32_t>(GetStorehouseMoneyCap(level)));
  clamp16("iron", po::kIron, kMaxIron);
  clamp16("stored iron", po::kStoredIron, caps.iron);
  for (int32_t id = 1; id <= kTechniqueCount; ++id) {
    uint8_t& copies = p[po::kTechniques + id - 1];
    copies = static_cast<uint8_t>(Clamp("technique copies", copies, 0, 99));
  }
  // One loop covers the pouch and then the storehouse, treating their four-byte entries as a
  // single run. An entry is a 16-bit item id, a count, and a byte whose low four bits are the
  // pouch mark.
  for (int32_t e = 0; e < kPouchEntries + kStoreEntries; ++e) {
    uint8_t* entry = p + po::kPouch + 4 * e;
    const bool pouch = e < kPouchEntries;
    const int32_t id = BlockGet16(entry, 0);
    if (id > kItemCount) {
      Clamp(pouch ? "pouch item" : "storehouse item", id, 0, kItemCount);
      std::memset(entry, 0, 4);  // an unknown item is no item
      continue;
    }
    // An entry with id 0 must have count 0, while a real item may have up to 10.
    entry[2] = static_cast<uint8_t>(Clamp(pouch ? "pouch count" : "storehouse count", entry[2], 0, id ? 10 : 0));
    // Marks 1 to 6 name quick slots and 0 none, so 7 to 15 become 0. The upper four bits of the
    // byte are kept.
    if (pouch && (entry[3] & 15) > 6)
      entry[3] = static_cast<uint8_t>((entry[3] & 0xF0) | Clamp("pouch mark", entry[3] & 15, 0, 0));
  }
}

// Quick slots point at pouch entries whose mark names them, and back.
void MatchQuickSlots(CTCharStatus* s) {
  CTPossessions* p = s->possessions;
  // A slot holds its pouch entry plus 1, with 0 for empty, and the entry's mark holds the slot
  // plus 1. If slot 2 holds 1, entry 0 must contain an item and carry mark 3, or the slot is
  // emptied. Without possessions every filled slot is emptied.
  for (int32_t q = 0; q < 6; ++q) {
    const int32_t e = s->quickSlots[q] - 1;
    if (e < 0) continue;
    if (e >= kPouchEntries || !p || p->GetPouchMark(e) != q + 1 || p->GetPouchItem(e) == 0) {
      Clamp("quick slot", s->quickSlots[q], 0, 0);
      s->quickSlots[q] = 0;
    }
  }
  if (!p) return;
  for (int32_t e = 0; e < kPouchEntries; ++e) {
    const int32_t mark = p->GetPouchMark(e);
    // Accessories (items 30 and up) carry the mark of the slot they are worn
    // in; only quick-slot items must be named back by their slot.
    const int32_t item = p->GetPouchItem(e);
    // This pass catches marks that no slot answers. If entries 0 and 1 both hold quick-slot items
    // marked 3 and slot 2 holds 1, entry 0 keeps its mark and entry 1 loses it.
    if (item >= 1 && item <= 29 && mark >= 1 && mark <= 6 && s->quickSlots[mark - 1] != e + 1) {
      Clamp("pouch mark", mark, 0, 0);
      p->SetPouchMark(e, 0);
    }
  }
}

// Takes a category counted from 0, so callers with the stored "plus 1" form subtract first. The
// category is checked before it is used to look up a count. While no chain table is attached, any
// index from 0 up is accepted.
bool ChainKnown(int32_t category, int32_t index) {
  if (category < 0 || category >= kChainCategories || index < 0) return false;
  return !IsChainTableAttached() || index < GetChainCountOf(category);
}

void SanitizeLearned(uint8_t* entries) {
  for (int32_t e = 0; e < kChainListEntries; ++e) {
    uint8_t* entry = entries + kChainEntrySize * e;
    // Two zero bytes mean an unused entry. Otherwise the second byte is the key, with the category
    // in its high four bits and the index in its low four: 0x23 is category 2, index 3.
    if (entry[0] == 0 && entry[1] == 0) continue;
    if (!ChainKnown(entry[1] >> 4, entry[1] & 15)) {
      Clamp("learned chain key", entry[1], 0, 0);
      std::memset(entry, 0, kChainEntrySize);
      continue;
    }
    entry[0] = static_cast<uint8_t>(Clamp("learned chain length", entry[0], 0, kChainSteps));
  }
}

}  // namespace

const std::string& SaveBlockClampLog() { return g_clampLog; }
void ClearSaveBlockClampLog() { g_clampLog.clear(); }

bool StoreStatusToSaveBlock() {
  CTCharStatus* s = GetPlayerStatus();
  uint8_t* b = GetSaveBlock();
  if (!s || !b) return false;
  // Raising the mark lets a later restore take this snapshot without being forced.
  Words().flags |= kBlockSnapshot;
  BlockSetFloat(b, kHp, s->hp);
  BlockSet16(b, kMaxHp, s->maxHp);
  BlockSet16(b, kExperience, s->experience);
  for (int k = 0; k < 3; ++k) {
    BlockSet16(b, kGrowth + 2 * k, s->growth[k]);
    b[kStats + 2 * k] = s->stats[k].base;
    b[kStats + 2 * k + 1] = s->stats[k].buff;
  }
  b[kLevel] = s->level;
  b[kElement] = s->element;
  for (int e = 0; e < 5; ++e) BlockSet16(b, kProficiency + 2 * e, s->proficiency[e]);
  BlockSet16(b, kGauge, s->gauge);
  BlockSet16(b, kGaugeTicks, s->gaugeTicks);
  BlockSet32(b, kPacked, PackStatusWord(*s));
  BlockSet16(b, kAilments, s->ailmentA);
  BlockSet16(b, kAilments + 2, s->spareTimer);
  BlockSet16(b, kAilments + 4, s->ailmentB);
  BlockSet16(b, kAilments + 6, s->ailmentC);
  b[kStatDownStat] = s->statDownStat;
  b[kStatDownAmount] = static_cast<uint8_t>(s->statDownAmount);
  std::memcpy(b + kElementLevels, s->elementLevel, 5);
  b[kSpareByte] = s->spareByte;
  for (int k = 0; k < 3; ++k) BlockSet32(b, kBuffTimers + 4 * k, s->buffTimer[k]);
  BlockSet16(b, kItem17Timer, s->item17Timer);
  BlockSet16(b, kRegenTimer, s->regenTimer);
  BlockSet16(b, kGaugeRegenTimer, s->gaugeRegenTimer);
  b[kWeapon] = s->weapon;
  b[kAccessories] = s->accessory[0];
  b[kAccessories + 1] = s->accessory[1];
  b[kChainCursor] = s->chainCursor;
  b[kChainStep] = s->chainStep;
  std::memcpy(b + kChainSlots, s->chainSlots, 12);
  b[kQuickCursor] = s->quickCursor;
  std::memcpy(b + kQuickSlots, s->quickSlots, 6);
  b[kChargeLevel] = s->chargeLevel;
  // These two counters live outside the status object, so they are fetched and, on restore, set
  // through their own functions.
  BlockSet32(b, kDefeats, GetDefeatCounter());
  BlockSet32(b, kNotice, GetTechniqueNotice());
  if (CTPossessions* p = s->possessions) {
    const CTStatusLinks& l = GetStatusLinks();
    const CMSaveLinks& sl = GetSaveLinks();
    uint8_t bytes[kPossessionsSize];
    p->Save(bytes);
    // When a live storehouse exists, its money, level and items replace what the possessions wrote
    // for them, and only then are the bytes copied into the block.
    if (l.storehouseExists()) {
      const int32_t level = sl.storehouseLevel();
      BlockSet32(bytes, possessions::kStoredMoney, static_cast<uint32_t>(sl.storehouseMoney()));
      BlockSet32(bytes, possessions::kStoreLevel, static_cast<uint32_t>(level));
      int32_t n = GetStoreLevelCaps(level).items;
      // The item count from the level's caps is limited to the entries the layout has, so the loop
      // can't write past the storehouse part of the buffer.
      if (n > kStoreEntries) n = kStoreEntries;
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* entry = bytes + possessions::kStore + 4 * i;
        BlockSet16(entry, 0, static_cast<uint16_t>(l.storehouseItem(i)));
        entry[2] = static_cast<uint8_t>(sl.storehouseCount(i));
      }
    }
    std::memcpy(b + kPossessions, bytes, kPossessionsSize);
  }
  for (int32_t k = 0; k < kSpecialChains; ++k) {
    const uint8_t* chain = GetSpecialChainCopy(k);
    // A chain without a copy is skipped, which leaves the block's earlier ten bytes for it in
    // place.
    if (chain) std::memcpy(b + kSpecialCopy + 10 * k, chain, 10);
  }
  if (CTChainList* c = s->chains) {
    std::memcpy(b + kLearned, c->Entries(), kChainListEntries * kChainEntrySize);
    for (int k = 0; k < 5; ++k) BlockSet16(b, kSpecialProgress + 2 * k, c->progress[k]);
  }
  return true;
}

int32_t RestoreStatusFromSaveBlock(int32_t force) {
  SaveBlockWords& w = Words();
  // Forcing only raises the snapshot mark, so a snapshot already used can be restored again. A
  // status and a block are still required, and without them the result is 0.
  if (force) w.flags |= kBlockSnapshot;
  CTCharStatus* s = GetPlayerStatus();
  const uint8_t* b = w.block;
  int32_t restored = 0;
  if (s && b && (w.flags & kBlockSnapshot)) {
    w.flags = (w.flags & ~kBlockSnapshot) | kBlockRestored;
    restored = 1;
    s->hp = BlockGetFloat(b, kHp);
    s->maxHp = BlockGet16(b, kMaxHp);
    // The test is negated because a NaN fails every ordered comparison, so "hp < 0" would let it
    // through. The upper bound on the next line needs maxHp, which is why that is loaded first.
    if (!(s->hp >= 0.0f)) s->hp = 0.0f;  // a NaN or a negative HP
    if (s->hp > s->maxHp) s->hp = s->maxHp;
    s->experience = BlockGet16(b, kExperience);
    for (int k = 0; k < 3; ++k) {
      s->growth[k] = BlockGet16(b, kGrowth + 2 * k);
      s->stats[k].base = b[kStats + 2 * k];
      s->stats[k].buff = b[kStats + 2 * k + 1];
    }
    s->level = static_cast<uint8_t>(Clamp("level", b[kLevel], 1, 20));
    s->element = static_cast<uint8_t>(Clamp("element", b[kElement], 0, 5));
    for (int e = 0; e < 5; ++e)
      s->proficiency[e] = static_cast<uint16_t>(Clamp("proficiency", BlockGet16(b, kProficiency + 2 * e), 0, 300));
    s->gauge = static_cast<uint16_t>(Clamp("gauge", BlockGet16(b, kGauge), 0, 300));
    s->gaugeTicks = BlockGet16(b, kGaugeTicks);
    UnpackStatusWord(BlockGet32(b, kPacked), s);
    s->ailmentA = BlockGet16(b, kAilments);
    s->spareTimer = BlockGet16(b, kAilments + 2);
    s->ailmentB = BlockGet16(b, kAilments + 4);
    s->ailmentC = BlockGet16(b, kAilments + 6);
    s->statDownStat = static_cast<uint8_t>(Clamp("stat-down stat", b[kStatDownStat], 0, 2));
    // The byte is made signed before clamping: 200 reads as -56 and becomes 0, where an unsigned
    // reading would give 49.
    s->statDownAmount = static_cast<int8_t>(Clamp("stat-down amount", static_cast<int8_t>(b[kStatDownAmount]), 0, 49));
    for (int e = 0; e < 5; ++e)
      s->elementLevel[e] = static_cast<uint8_t>(Clamp("element level", b[kElementLevels + e], 0, 3));
    s->spareByte = b[kSpareByte];
    for (int k = 0; k < 3; ++k) s->buffTimer[k] = BlockGet32(b, kBuffTimers + 4 * k);
    s->item17Timer = BlockGet16(b, kItem17Timer);
    s->regenTimer = BlockGet16(b, kRegenTimer);
    s->gaugeRegenTimer = BlockGet16(b, kGaugeRegenTimer);
    s->weapon = b[kWeapon];
    s->accessory[0] = b[kAccessories];
    s->accessory[1] = b[kAccessories + 1];
    s->chainCursor = static_cast<uint8_t>(Clamp("chain cursor", b[kChainCursor], 0, 5));
    s->chainStep = static_cast<uint8_t>(Clamp("chain step", b[kChainStep], 0, kChainSteps - 1));
    for (int32_t slot = 0; slot < 6; ++slot) {
      uint8_t cat = b[kChainSlots + 2 * slot];
      uint8_t index = b[kChainSlots + 2 * slot + 1];
      // The stored category is one higher than the real one, so that 0 can mean an empty slot. An
      // unknown chain empties the slot, and an empty slot never keeps a leftover index.
      if (cat != 0 && !ChainKnown(cat - 1, index)) {
        Clamp("chain slot category", cat, 0, 0);
        cat = index = 0;
      }
      if (cat == 0) index = 0;
      s->chainSlots[2 * slot] = cat;
      s->chainSlots[2 * slot + 1] = index;
    }
    s->quickCursor = static_cast<uint8_t>(Clamp("quick cursor", b[kQuickCursor], 0, 5));
    for (int q = 0; q < 6; ++q)
      s->quickSlots[q] = static_cast<uint8_t>(Clamp("quick slot", b[kQuickSlots + q], 0, kPouchEntries));
    s->chargeLevel = static_cast<uint8_t>(Clamp("charge level", b[kChargeLevel], 0, 3));
    SetDefeatCounter(BlockGet32(b, kDefeats));
    SetTechniqueNotice(BlockGet32(b, kNotice));

    uint8_t bytes[kPossessionsSize];
    // The checks run on a copy, so the block keeps its raw bytes. The storehouse part below reads
    // this corrected copy, not the block.
    std::memcpy(bytes, b + kPossessions, kPossessionsSize);
    SanitizePossessions(bytes);
    if (CTPossessions* p = s->possessions) {
      std::string error;
      // A failed load is only logged, and the rest of the restore goes on.
      if (!p->Load(bytes, kPossessionsSize, &error)) Note(error.c_str());
    }
    // Has to follow both the quick slots and the possessions, since it compares one with the
    // other.
    MatchQuickSlots(s);
    if (GetStatusLinks().storehouseExists()) {
      const CMSaveLinks& sl = GetSaveLinks();
      sl.storehouseClear();
      const int32_t level = static_cast<int32_t>(BlockGet32(bytes, possessions::kStoreLevel));
      // The level is rebuilt with one upgrade call per step, so level 3 makes three calls.
      // SanitizePossessions has already limited it to 0 to 4, so a damaged file can't cause a long
      // loop.
      for (int32_t i = 0; i < level; ++i) sl.storehouseUpgrade();
      sl.storehouseSetMoney(static_cast<int32_t>(BlockGet32(bytes, possessions::kStoredMoney)));
      for (int32_t i = 0; i < kStoreEntries; ++i) {
        const uint8_t* entry = bytes + possessions::kStore + 4 * i;
        // Entries without an item or with count 0 are not passed on to the storehouse.
        if (BlockGet16(entry, 0) && entry[2]) sl.storehouseAdd(BlockGet16(entry, 0), entry[2]);
      }
    }
    for (int32_t k = 0; k < kSpecialChains; ++k)
      if (uint8_t* chain = GetSpecialChainCopy(k)) std::memcpy(chain, b + kSpecialCopy + 10 * k, 10);
    if (CTChainList* c = s->chains) {
      std::memcpy(c->Entries(), b + kLearned, kChainListEntries * kChainEntrySize);
      // Runs on the live list after the copy, so unknown chains are removed there while the
      // block's bytes stay as loaded.
      SanitizeLearned(c->Entries());
      for (int k = 0; k < 5; ++k) c->progress[k] = BlockGet16(b, kSpecialProgress + 2 * k);
    }
  }
  GrantPendingExtraItems();
  return restored;
}

void GrantPendingExtraItems() {
  SaveBlockWords& w = Words();
  CMSystemConfig* config = GetSystemConfig();
  // ROM kind 1 leaves here with the pending mark still set.
  if ((config && config->GetRomKind() == 1) || !(w.flags & kBlockBonusPending)) return;
  CMProcMng* mng = GetProcMng();
  CMSaveImage* image = mng ? mng->GetSaveImage() : nullptr;
  CTCharStatus* s = GetPlayerStatus();
  if (image && s) {
    uint32_t words[CMSaveImage::kMaxExtraWords];
    const int32_t n = image->GetExtraWords(words);
    int32_t numbers[CMSaveImage::kMaxExtraWords];
    for (int32_t i = 0; i < n; ++i) numbers[i] = static_cast<int32_t>(words[i]);
    if (n > 0) s->GiveBonusRewards(numbers, n);
  }
  // The mark is cleared even if there was no image, no status or no extra words, so the grant is
  // tried once for each time CreateSaveBlock or LoadSaveBlock raises it. Calling this before the
  // player status exists uses up that try.
  w.flags &= ~kBlockBonusPending;
}
